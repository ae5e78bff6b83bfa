// The administrator test shared by the plug-in library and the container.
// The system entry point is looked up once, safely from any thread.
#pragma once

namespace cv {

bool IsUserAdmin();

}  // namespace cv
