/*
 * Ends the application through ui::Application's termination path rather than exiting directly.
 */
#include "Platform/Services/Termination.h"

#include "Platform/UI/Application.h"

namespace svc {

void terminateApp() { ui::Application::shared().terminate(); }

}  // namespace svc
