// Stands in for the exit hook: writes its whole argument vector, as the
// kernel handed it over (argv[0] included), to the file named by
// RECORD_ARGV_FILE, each entry followed by a NUL byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* file = std::getenv("RECORD_ARGV_FILE");
  if (file == nullptr) return 2;
  std::FILE* out = std::fopen(file, "wb");
  if (out == nullptr) return 2;
  for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
  return std::fclose(out) == 0 ? 0 : 2;
}
