// The RDP client in the bundle. The launcher starts it with the argument
// list in a descriptor; it runs the system's FreeRDP client with that list,
// keeping the password off every command line, waits for it, and then runs
// the exit hook with the client's exit status (client/adapter.hpp).
#include <string>
#include <vector>

#include "client/adapter.hpp"

int main(int argc, char** argv) {
  using namespace kestrune::client;
  return adapt(std::vector<std::string>(argv, argv + argc), systemOperations());
}
