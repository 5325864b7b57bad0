/* Preloaded (LD_PRELOAD) into an FTP server that a test runs without root:
 * setgroups() and initgroups() that the system refuses with EPERM succeed
 * without changing anything.
 *
 * The servers set a logged-in account's supplementary groups before they
 * switch to it, and end the session when that fails. An ordinary user may not
 * set them, nor may root of a user namespace made without subordinate ids
 * (the kernel denies setgroups there). The account the tests log in with is
 * the caller's own user, whose groups are already the right ones, so leaving
 * them as they are serves the test the same. Every other failure is passed on.
 *
 * tests/support/packaged-ftp-server builds it (cc -shared) and preloads it
 * into the server's process only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <grp.h>
#include <stddef.h>
#include <sys/types.h>

int setgroups(size_t size, const gid_t* list) {
  int (*real)(size_t, const gid_t*) = (int (*)(size_t, const gid_t*))dlsym(RTLD_NEXT, "setgroups");
  if (real(size, list) == 0) return 0;
  return errno == EPERM ? 0 : -1;
}

/* glibc's initgroups calls its own setgroups, which a preload cannot replace. */
int initgroups(const char* user, gid_t group) {
  int (*real)(const char*, gid_t) = (int (*)(const char*, gid_t))dlsym(RTLD_NEXT, "initgroups");
  if (real(user, group) == 0) return 0;
  return errno == EPERM ? 0 : -1;
}
