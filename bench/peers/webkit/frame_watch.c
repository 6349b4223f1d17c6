// Watches one rectangle of the X screen after a mode switch, to see when the
// new mode's first complete frame appears: on a line "go <ms>" on stdin it
// takes the rectangle's picture as often as the X server gives it, for that
// long, then prints one line per picture, "frame <ms since go> <from the
// last> <from the first>", over a 16 × 16 grid of the rectangle's mean
// colours: the mean of each channel's distance (0-255) from the last picture,
// and the largest one from the first (taken before the switch); then "done". A frame that is
// not yet the new mode (the old mode's picture placed in the new size, or
// nothing yet) stands far from the settled one; the new mode's animations
// stand close to it. Of those, one that also differs from the first picture
// shows something drawn: a stale picture, or the new mode before it settles
// (the wheel turns on after the orbit's first frame).
// With ZORVANE_FRAME_WATCH_PICTURES set to a folder, each picture is also
// written there, a quarter the size, as frame-<n>.ppm, to look at.
//   zorvane-frame-watch <x> <y> <width> <height>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kGrid = 16, kMaxFrames = 20000 };

typedef struct {
  double ms;
  float cells[kGrid * kGrid * 3];
} Frame;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void write_picture(const char* folder, int number, XImage* image, int width, int height) {
  char name[4096];
  snprintf(name, sizeof name, "%s/frame-%04d.ppm", folder, number);
  FILE* file = fopen(name, "wb");
  if (file == NULL) return;
  fprintf(file, "P6\n%d %d\n255\n", width / 4, height / 4);
  for (int row = 0; row < height / 4 * 4; row += 4)
    for (int column = 0; column < width / 4 * 4; column += 4) {
      const unsigned long pixel = XGetPixel(image, column, row);
      const unsigned char rgb[3] = {(unsigned char)(pixel >> 16), (unsigned char)(pixel >> 8), (unsigned char)pixel};
      fwrite(rgb, 1, 3, file);
    }
  fclose(file);
}

static void take(Display* display, Window root, int x, int y, int width, int height, Frame* frame,
                 const char* pictures, int number) {
  XImage* image = XGetImage(display, root, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  memset(frame->cells, 0, sizeof frame->cells);
  if (image == NULL) return;
  if (pictures != NULL) write_picture(pictures, number, image, width, height);
  for (int row = 0; row < height; ++row) {
    const int cy = row * kGrid / height;
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      float* cell = &frame->cells[(cy * kGrid + column * kGrid / width) * 3];
      cell[0] += (float)((pixel >> 16) & 0xff);
      cell[1] += (float)((pixel >> 8) & 0xff);
      cell[2] += (float)(pixel & 0xff);
    }
  }
  const float per_cell = (float)width * (float)height / (kGrid * kGrid);
  for (int i = 0; i < kGrid * kGrid * 3; ++i) frame->cells[i] /= per_cell;
  XDestroyImage(image);
}

static double distance(const Frame* a, const Frame* b) {
  double sum = 0;
  for (int c = 0; c < kGrid * kGrid * 3; ++c) {
    const double d = a->cells[c] - b->cells[c];
    sum += d < 0 ? -d : d;
  }
  return sum / (kGrid * kGrid * 3);
}

// The largest distance of one cell's channel: a small picture (the trigger in the orbit's place)
// barely moves the mean.
static double largest_distance(const Frame* a, const Frame* b) {
  double most = 0;
  for (int c = 0; c < kGrid * kGrid * 3; ++c) {
    const double d = a->cells[c] > b->cells[c] ? a->cells[c] - b->cells[c] : b->cells[c] - a->cells[c];
    if (d > most) most = d;
  }
  return most;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s <x> <y> <width> <height>\n", argv[0]);
    return 2;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]), width = atoi(argv[3]), height = atoi(argv[4]);
  if (width < kGrid || height < kGrid) {
    fprintf(stderr, "%s: the rectangle must be at least %d pixels each way\n", argv[0], kGrid);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "%s: no X display\n", argv[0]);
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  Frame* frames = malloc(sizeof(Frame) * kMaxFrames);
  if (frames == NULL) return 1;
  const char* pictures = getenv("ZORVANE_FRAME_WATCH_PICTURES");
  char line[64];
  while (fgets(line, sizeof line, stdin) != NULL) {
    int limit = 0;
    if (sscanf(line, "go %d", &limit) != 1) continue;
    const double started = now_ms();
    int count = 0;
    while (count < kMaxFrames) {
      const double at = now_ms() - started;
      if (at > limit) break;
      frames[count].ms = at;
      take(display, root, x, y, width, height, &frames[count], pictures, count);
      ++count;
    }
    for (int i = 0; i < count; ++i)
      printf("frame %.2f %.2f %.2f\n", frames[i].ms, distance(&frames[i], &frames[count - 1]),
             largest_distance(&frames[i], &frames[0]));
    printf("done\n");
    fflush(stdout);
  }
  free(frames);
  XCloseDisplay(display);
  return 0;
}
