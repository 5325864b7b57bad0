/* The benchmark's yardstick: the least work this archive format allows with
 * this zlib on one core. Reads INPUT in 512 KiB blocks, takes zlib's crc32()
 * over each (or a byte-at-a-time table CRC with --bytewise-crc), deflates it
 * raw at level 1 with a sync flush between blocks and the end of the stream
 * after the last, and writes the stream to OUTPUT. No headers, no directory.
 * Usage: zip-reference [--bytewise-crc] INPUT OUTPUT */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#define BLOCK (512 * 1024)

static unsigned long table[256];

static unsigned long bytewise(unsigned long crc, const unsigned char* p, size_t n) {
  crc = ~crc & 0xFFFFFFFFul;
  while (n--) crc = (crc >> 8) ^ table[(crc ^ *p++) & 0xFF];
  return ~crc & 0xFFFFFFFFul;
}

static int writeAll(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return -1;
    p += w;
    n -= (size_t)w;
  }
  return 0;
}

int main(int argc, char** argv) {
  int useBytewise = argc == 4 && strcmp(argv[1], "--bytewise-crc") == 0;
  if (argc != 3 + useBytewise) {
    fprintf(stderr, "usage: zip-reference [--bytewise-crc] INPUT OUTPUT\n");
    return 2;
  }
  for (unsigned long b = 0; b < 256; ++b) {
    unsigned long c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320ul : c >> 1;
    table[b] = c;
  }
  int in = open(argv[1 + useBytewise], O_RDONLY);
  int out = open(argv[2 + useBytewise], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    perror("zip-reference");
    return 1;
  }
  off_t size = lseek(in, 0, SEEK_END);
  lseek(in, 0, SEEK_SET);
  static unsigned char input[BLOCK];
  static unsigned char output[BLOCK + BLOCK / 10 + 1024];
  z_stream z;
  memset(&z, 0, sizeof z);
  if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 1;
  unsigned long crc = crc32(0, Z_NULL, 0);
  off_t done = 0;
  while (done < size) {
    size_t n = (size_t)(size - done < BLOCK ? size - done : BLOCK);
    size_t got = 0;
    while (got < n) {
      ssize_t r = read(in, input + got, n - got);
      if (r <= 0) return 1;
      got += (size_t)r;
    }
    crc = useBytewise ? bytewise(crc, input, n) : crc32(crc, input, (uInt)n);
    done += (off_t)n;
    z.next_in = input;
    z.avail_in = (uInt)n;
    z.next_out = output;
    z.avail_out = sizeof output;
    if (deflate(&z, done == size ? Z_FINISH : Z_SYNC_FLUSH) < 0) return 1;
    if (writeAll(out, output, sizeof output - z.avail_out) != 0) return 1;
  }
  deflateEnd(&z);
  close(in);
  if (close(out) != 0) return 1;
  printf("%08lx\n", crc);
  return 0;
}
