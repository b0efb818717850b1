#include "config/application_hooks.h"

ApplicationHooks* ApplicationHooks::_instance = 0;
