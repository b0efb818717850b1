/* The program's last-resort message routing: libxml2's diagnostics, the
 * print output of short-lived Lua interpreters, and the notice of a dead
 * audio back end (SIGPIPE).
 *
 * The libxml2 handlers run in the thread that parses and only write to the
 * message streams. sigpipe_handler runs in whichever thread gets the
 * signal; it only tells the engine and queues the notice for the GUI
 * thread. The notices themselves are GUI thread only.
 */
#pragma once

#include <string>

#include <libxml/xmlerror.h>

void libxml_generic_error_func (void* ctx, const char* fmt, ...);
void libxml_structured_error_func (void* ctx, xmlErrorPtr err);

void _lua_print (std::string text);

/* installed for SIGPIPE; acts the first time only: the notice is shown
 * from the default main context */
void sigpipe_handler (int);
/* 0 when the handler is installed */
int install_sigpipe_handler ();
/* shows the back-end notice; false, so as a callback it runs once */
int tell_about_backend_death (void*);
void gui_jack_error ();

/* the text of the structured report, empty when nothing is reported */
std::string libxml_structured_error_text (xmlErrorPtr err);
