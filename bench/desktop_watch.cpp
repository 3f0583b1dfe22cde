// SPDX-License-Identifier: MIT
/* Starts a program and times its first window on the X display: when the
 * top-level window with the given title is mapped, and when its first full
 * frame is on the screen.  The frame is full once the marker rectangle holds
 * at least the given number of dark pixels (something the first complete
 * paint draws) and the window's pixels then stay unchanged for a while; the
 * time reported is that of the first poll that showed those final pixels.
 *
 * The screen is made white first, so that nothing left of an earlier run
 * passes for the program's frame.
 *
 * The clock line changes every second, so --ignore leaves a rectangle of it
 * out of the comparison (the marker still counts its pixels); --dump writes
 * the final frame as a PPM file, to check the marker and the rectangle by eye.
 *
 *   desktop_watch --title T --marker X,Y,W,H[,N] [--ignore X,Y,W,H]
 *                 [--stable-ms MS] [--timeout-ms MS] [--dump FILE] [--keep]
 *                 -- PROGRAM [ARGS...]
 *
 * Prints "pid=P mapped_ms=M frame_ms=F window=0xW" on success and exits 0.
 * Without --keep the program is then stopped (SIGTERM, SIGKILL after 5 s).
 * Exits 2 on bad usage, 3 when the program ends or times out first. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child = -1;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_x_error(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static void usage(void)
{
    fprintf(stderr, "usage: desktop_watch --title T --marker X,Y,W,H[,N] [--ignore X,Y,W,H] [--stable-ms MS] "
                    "[--timeout-ms MS] [--dump FILE] [--keep] -- PROGRAM [ARGS...]\n");
    exit(2);
}

/* How many windows are on the screen (mapped children of the root). */
static int shown_windows(Display* display, Window root)
{
    Window parent = 0, top = 0, *children = NULL;
    unsigned int count = 0;
    int shown = 0;
    if (!XQueryTree(display, root, &top, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            ++shown;
    }
    if (children)
        XFree(children);
    return shown;
}

static void stop_child(void)
{
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, NULL, WNOHANG) == child) {
            child = -1;
            return;
        }
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    child = -1;
}

static void on_signal(int sig)
{
    if (child > 0)
        kill(child, SIGKILL);
    signal(sig, SIG_DFL);
    raise(sig);
}

static int child_ended(void)
{
    return child > 0 && waitpid(child, NULL, WNOHANG) == child;
}

/* The window's title, from WM_NAME whatever its encoding (the titles
 * compared are plain ASCII). */
static int has_title(Display* display, Window window, const char* title)
{
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value)
        return 0;
    const int same = property.nitems == strlen(title) && memcmp(property.value, title, property.nitems) == 0;
    XFree(property.value);
    return same;
}

static int dark_pixels(XImage* image, int x, int y, int w, int h)
{
    int count = 0;
    for (int j = y; j < y + h && j < image->height; ++j)
        for (int i = x; i < x + w && i < image->width; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (r + g + b < 384)
                ++count;
        }
    return count;
}

/* The pixels outside the ignored rectangle, as bytes to compare. */
static void copy_compared(XImage* image, int ix, int iy, int iw, int ih, char* out)
{
    const size_t row = (size_t)image->bytes_per_line;
    memcpy(out, image->data, row * image->height);
    if (iw <= 0 || ih <= 0)
        return;
    const int bytes = image->bits_per_pixel / 8;
    for (int j = iy < 0 ? 0 : iy; j < iy + ih && j < image->height; ++j) {
        const int from = ix < 0 ? 0 : ix;
        const int to = ix + iw < image->width ? ix + iw : image->width;
        if (to > from)
            memset(out + j * row + (size_t)from * bytes, 0, (size_t)(to - from) * bytes);
    }
}

static void dump_ppm(XImage* image, const char* path)
{
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "desktop_watch: cannot write %s\n", path);
        return;
    }
    fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
    for (int j = 0; j < image->height; ++j)
        for (int i = 0; i < image->width; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            fwrite(rgb, 1, 3, file);
        }
    fclose(file);
}

int main(int argc, char** argv)
{
    const char* title = NULL;
    int mx = 0, my = 0, mw = 0, mh = 0, mn = 1;
    int ix = 0, iy = 0, iw = 0, ih = 0;
    const char* dump = NULL;
    int stable_ms = 300, timeout_ms = 20000, keep = 0, have_marker = 0;
    int i = 1;
    for (; i < argc; ++i) {
        if (!strcmp(argv[i], "--")) {
            ++i;
            break;
        } else if (!strcmp(argv[i], "--title") && i + 1 < argc) {
            title = argv[++i];
        } else if (!strcmp(argv[i], "--marker") && i + 1 < argc) {
            const int n = sscanf(argv[++i], "%d,%d,%d,%d,%d", &mx, &my, &mw, &mh, &mn);
            if (n < 4 || mw <= 0 || mh <= 0 || mn <= 0)
                usage();
            have_marker = 1;
        } else if (!strcmp(argv[i], "--ignore") && i + 1 < argc) {
            if (sscanf(argv[++i], "%d,%d,%d,%d", &ix, &iy, &iw, &ih) != 4 || iw <= 0 || ih <= 0)
                usage();
        } else if (!strcmp(argv[i], "--dump") && i + 1 < argc) {
            dump = argv[++i];
        } else if (!strcmp(argv[i], "--stable-ms") && i + 1 < argc) {
            stable_ms = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--timeout-ms") && i + 1 < argc) {
            timeout_ms = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--keep")) {
            keep = 1;
        } else {
            usage();
        }
    }
    if (!title || !have_marker || i >= argc || stable_ms <= 0 || timeout_ms <= 0)
        usage();

    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "desktop_watch: cannot open the display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    /* The last run's pixels stay on a virtual display (its root has no
     * background), and a window is not cleared when mapped: a program that
     * paints the same frame as the run before would be seen whole before its
     * own first paint.  A white screen instead, in which the marker is not,
     * once the server has taken the last run's window away (it does so after
     * the program has ended). */
    for (int i = 0; i < 500 && shown_windows(display, root) > 0; ++i)
        usleep(10000);
    XSetWindowBackground(display, root, WhitePixel(display, DefaultScreen(display)));
    XClearWindow(display, root);
    XSync(display, False);

    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);
    signal(SIGHUP, on_signal);

    const double start = now_ms();
    child = fork();
    if (child < 0) {
        perror("desktop_watch: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[i], argv + i);
        fprintf(stderr, "desktop_watch: cannot start %s: %s\n", argv[i], strerror(errno));
        _exit(127);
    }

    /* The map. */
    Window window = 0;
    double mapped = 0;
    while (!window) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && has_title(display, event.xmap.window, title)) {
                mapped = now_ms();
                window = event.xmap.window;
                break;
            }
        }
        if (window)
            break;
        if (child_ended()) {
            child = -1;
            fprintf(stderr, "desktop_watch: the program ended before its window was mapped\n");
            return 3;
        }
        if (now_ms() - start > timeout_ms) {
            fprintf(stderr, "desktop_watch: no window \"%s\" mapped in %d ms\n", title, timeout_ms);
            stop_child();
            return 3;
        }
        usleep(200);
    }

    /* The first full frame. */
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "desktop_watch: the window went away\n");
        stop_child();
        return 3;
    }
    const int w = attributes.width, h = attributes.height;
    char *previous = NULL, *current = NULL;
    size_t previous_size = 0, current_size = 0;
    double changed = 0, frame = 0;
    int marked = 0;
    while (!frame) {
        const double polled = now_ms();
        XImage* image = XGetImage(display, window, 0, 0, w, h, AllPlanes, ZPixmap);
        if (image) {
            const size_t size = (size_t)image->bytes_per_line * image->height;
            if (size != current_size) {
                free(current);
                current = (char*)malloc(size);
                current_size = size;
                if (!current) {
                    fprintf(stderr, "desktop_watch: out of memory\n");
                    stop_child();
                    return 2;
                }
            }
            copy_compared(image, ix, iy, iw, ih, current);
            if (!previous || size != previous_size || memcmp(previous, current, size) != 0) {
                char* swap = previous;
                const size_t swap_size = previous_size;
                previous = current;
                previous_size = current_size;
                current = swap;
                current_size = swap_size;
                changed = polled;
                marked = dark_pixels(image, mx, my, mw, mh) >= mn;
            }
            if (marked && polled - changed >= stable_ms && dump)
                dump_ppm(image, dump);
            XDestroyImage(image);
        }
        if (marked && polled - changed >= stable_ms)
            frame = changed;
        else if (child_ended()) {
            child = -1;
            fprintf(stderr, "desktop_watch: the program ended before its first full frame\n");
            return 3;
        } else if (polled - start > timeout_ms) {
            fprintf(stderr, "desktop_watch: no full frame in %d ms\n", timeout_ms);
            stop_child();
            return 3;
        } else {
            usleep(500);
        }
    }
    free(previous);
    free(current);

    printf("pid=%d mapped_ms=%.3f frame_ms=%.3f window=0x%lx\n", (int)child, mapped - start, frame - start,
           (unsigned long)window);
    fflush(stdout);
    XCloseDisplay(display);
    if (!keep)
        stop_child();
    return 0;
}
