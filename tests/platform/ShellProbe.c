/* A program for the shell's test: leaves a file named "marker" holding
   "started" in its current folder, so the test sees that it ran and where. */
#include <stdio.h>

int main(void) {
  FILE* marker = fopen("marker", "w");
  if (!marker) return 1;
  fputs("started", marker);
  return fclose(marker) == 0 ? 0 : 1;
}
