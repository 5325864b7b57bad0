# Every backup test needs the private database server of the run.
foreach(test IN LISTS BackupPosix_test_TESTS UnattendedPosix_test_TESTS)
  set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED app_db_server)
endforeach()
