#pragma once
// Ending the application from the client (the "exit" menu, the update offer): never a bare
// exit(), always the normal termination path, so the delegate's will-terminate work (saving the
// layout cache) runs and observers hear the will-terminate notification before the run loop
// stops.
namespace svc {

void terminateApp();

}  // namespace svc
