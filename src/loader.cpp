// Placeholder: being written.
#include "ostrel.h"
