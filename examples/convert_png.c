/* convert_png: a WPG picture converted to a PNG 256 pixels wide in memory, through libvswpgconv,
   and written to a file. */
#include <stdio.h>

#include <vswpg/convert.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s PICTURE.wpg OUT.png\n", argv[0]);
        return 2;
    }
    vswpg_picture *picture = vswpg_open_file(argv[1]);
    vswpg_options *options = vswpg_options_new();
    if (picture == NULL || options == NULL) return 1;
    vswpg_options_set(options, "format", "png");
    vswpg_options_set(options, "width", "256");

    void *png = NULL;
    size_t size = 0;
    vswpg_status status = vswpg_convert_to_memory(picture, options, &png, &size);
    int exit_status = vswpg_exit_status(status);
    if (status != VSWPG_OK) fprintf(stderr, "convert_png: %s\n", vswpg_message(picture));
    if (png != NULL) {
        /* The width and height are the PNG's first two numbers, at byte 16. */
        const unsigned char *p = png;
        unsigned long width = (unsigned long)p[16] << 24 | p[17] << 16 | p[18] << 8 | p[19];
        unsigned long height = (unsigned long)p[20] << 24 | p[21] << 16 | p[22] << 8 | p[23];
        FILE *out = fopen(argv[2], "wb");
        int written = out != NULL && fwrite(png, 1, size, out) == size;
        if (out != NULL && fclose(out) != 0) written = 0;
        if (!written) {
            perror(argv[2]);
            exit_status = 1;
        } else {
            printf("%s: a PNG of %lu x %lu pixels\n", argv[2], width, height);
        }
    }
    vswpg_free(png);
    vswpg_options_free(options);
    vswpg_close(picture);
    vswpg_release_caches(); /* the font caches too: nothing is left for a leak checker */
    return exit_status;
}
