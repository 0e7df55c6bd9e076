/*
 * Turns timed looks into a verdict on whether a session was established. Looks must be recorded in
 * time order, since the durations are differences from earlier ones.
 */
#include "client/connection_history.hpp"

namespace kestrune::client {

bool ConnectionHistory::reconnectingAt(Clock::time_point at) const {
  // With the last Up look at 10 s and a loss seen after it, 11.5 s is still false and 11.6 s is
  // true.
  return !upSince_ && lastEnd_ == Look::EndedThere && lastUp_ && at - *lastUp_ > kEndedHereWithin;
}

void ConnectionHistory::record(Look look, Clock::time_point at) {
  switch (look) {
    case Look::Up:
      // A new connection after the last was lost: FreeRDP's reconnect.
      if (reconnectingAt(at)) established_ = true;
      if (!upSince_) upSince_ = at;
      lastUp_ = at;
      // Once true, the flag stays true through later losses.
      if (at - *upSince_ >= kSessionAfter) established_ = true;
      break;
    case Look::EndedHere:
    case Look::EndedThere:
      lastEnd_ = look;
      upSince_.reset();
      break;
    case Look::Down:
      if (reconnectingAt(at)) established_ = true;
      break;
  }
}

ClientExit ConnectionHistory::ending(int waitStatus, Clock::time_point end) const {
  ClientExit ending{waitStatus, std::nullopt};
  if (lastUp_) {
    ending.sinceConnected = std::chrono::duration_cast<std::chrono::milliseconds>(end - *lastUp_);
  }
  ending.established = established_ || reconnectingAt(end);
  return ending;
}

}  // namespace kestrune::client
