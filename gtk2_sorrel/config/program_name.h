/* The program's name and version as it shows them (help, version line,
 * HTTP user agent, message texts). */
#pragma once

#include <martenzeta_version.h>

#define PROGRAM_NAME "MartenZeta"
#define PROGRAM_VERSION MARTENZETA_VERSION
