# Every case of the Win32 window's tests needs the FTP server of the run.
foreach(test ${WindowWin32_test_TESTS})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_ftp)
endforeach()
