/* The program's name and version as it shows them (help, version line,
 * HTTP user agent, message texts). */
#pragma once

#define PROGRAM_NAME "MartenZeta"
#define PROGRAM_VERSION "6.0.251"
