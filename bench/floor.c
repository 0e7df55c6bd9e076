/* The floor of the connection-file road: the least a program must do to
 * start the client sized for the screen. It opens the X display (when there
 * is one), reads the screen size, writes the client's argument list into a
 * pipe and execs the client with "/args-from:fd:N".
 *
 *   bench_floor CLIENT FILE
 */
#include <X11/Xlib.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bench_floor CLIENT FILE\n");
    return 2;
  }
  int height = 800;
  Display* display = XOpenDisplay(NULL);
  if (display != NULL) {
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    if (width > 0) height = (int)((double)DisplayHeight(display, screen) * 1280.0 / width / 2) * 2;
    XCloseDisplay(display);
  }
  char args[8192];
  const int length = snprintf(args, sizeof args,
                              "%s\n/size:1280x%d\n/smart-sizing\n/network:lan\n/gfx:AVC420\n"
                              "/sound\n/clipboard\n+multitransport\n/sec:nla\n+auto-reconnect\n"
                              "/auto-reconnect-max-retries:15\n/log-level:WARN\n",
                              argv[2], height);
  int ends[2];
  if (length < 0 || (size_t)length >= sizeof args || pipe(ends) != 0) return 1;
  if (write(ends[1], args, (size_t)length) != length) return 1;
  close(ends[1]);
  char descriptor[32];
  snprintf(descriptor, sizeof descriptor, "/args-from:fd:%d", ends[0]);
  execl(argv[1], argv[1], descriptor, (char*)NULL);
  perror("bench_floor: exec");
  return 127;
}
