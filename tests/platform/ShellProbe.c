/* A program for the shell's tests: leaves a file named "marker" in its
   current folder holding "started" and then each of its arguments on a line
   of its own, so the test sees that it ran, where, and with what. An
   argument "exit=N" makes it end with exit status N. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  int status = 0;
  FILE* marker = fopen("marker", "wb");
  if (!marker) return 1;
  fputs("started", marker);
  for (int i = 1; i < argc; ++i) {
    fprintf(marker, "\n%s", argv[i]);
    if (strncmp(argv[i], "exit=", 5) == 0) status = atoi(argv[i] + 5);
  }
  return fclose(marker) == 0 ? status : 1;
}
