# Every case of the toolkit-independent window tests needs the FTP server of
# the run.
foreach(test ${WindowToolkits_test_TESTS})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED window_ftp)
endforeach()
