// SPDX-License-Identifier: MIT
/* The floor for a run of boam: the same write calls with the same bytes,
 * and nothing else: no reading, no formatting, no buffering.
 *
 *   reference LINES SUM device   as boam writes to a character device
 *   reference LINES SUM file     as boam writes to a file or a pipe
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char prompt1[] = "\r\n\r\n     Enter a number to be added to 2:\r\n     ";
static const char prompt2[] = "\r\n\r\n     Enter the number of times to display a message:\r\n     ";
static const char explanation[] = "\r\n\r\n     This program uses boam and duv to add\r\n"
                                  "     2 to an input number, and display count\r\n"
                                  "     messages, and beep.  The results are:\r\n\r\n";
static const char slogan[] = "     B\x99\x8EM DUV!\n\r";

static void put(const char *bytes, size_t size) {
    if (write(1, bytes, size) != (ssize_t)size) {
        exit(1);
    }
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fputs("usage: reference LINES SUM device|file\n", stderr);
        return 2;
    }
    const long lines = atol(argv[1]);
    char report[256];
    const int report_size =
        snprintf(report, sizeof report,
                 "\r\n\r\n     The sum of your number and 2 is %s!\r\n\r\n"
                 "     *********  The end of the boam and duv demonstration  *********\r\n\r\n"
                 "     This program is brought to you by  B\x99\x8EM DUV!\r\n\r\n     ",
                 argv[2]);
    const int device = strcmp(argv[3], "device") == 0;

    if (device) {
        put(prompt1, sizeof prompt1 - 1);
        put(prompt2, sizeof prompt2 - 1);
        put(explanation, sizeof explanation - 1);
    }
    put("\a", 1);
    for (long i = 0; i < lines; ++i) {
        put(slogan, sizeof slogan - 1);
    }
    if (device) {
        put(report, (size_t)report_size);
    } else {
        char text[512];
        size_t size = 0;
        memcpy(text + size, prompt1, sizeof prompt1 - 1), size += sizeof prompt1 - 1;
        memcpy(text + size, prompt2, sizeof prompt2 - 1), size += sizeof prompt2 - 1;
        memcpy(text + size, explanation, sizeof explanation - 1), size += sizeof explanation - 1;
        memcpy(text + size, report, (size_t)report_size), size += (size_t)report_size;
        put(text, size);
    }
    return 0;
}
