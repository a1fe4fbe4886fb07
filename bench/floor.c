/* The floor: the least a program can do with an invoice file, read it and write
 * it back to another file. Usage: floor INPUT OUTPUT. Exit code 0 on success.
 *
 * It reads and writes in 1 MiB pieces through plain read(2) and write(2), the
 * way any program that touches every byte of its input must at least. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kChunk = 1 << 20 };

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: floor INPUT OUTPUT\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    perror(argv[1]);
    return 1;
  }
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    perror(argv[2]);
    return 1;
  }
  char* buffer = malloc(kChunk);
  if (buffer == NULL) {
    return 1;
  }
  for (;;) {
    ssize_t got = read(in, buffer, kChunk);
    if (got < 0) {
      perror(argv[1]);
      return 1;
    }
    if (got == 0) {
      break;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, buffer + done, (size_t)(got - done));
      if (put < 0) {
        perror(argv[2]);
        return 1;
      }
      done += put;
    }
  }
  free(buffer);
  if (close(out) != 0) {
    perror(argv[2]);
    return 1;
  }
  close(in);
  return 0;
}
