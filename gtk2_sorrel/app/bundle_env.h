/* The program's start-up set-up of its process for running from its run
 * tree (the application bundle's contents folder: bin/ holding the
 * program, lib/, Resources/, Plugins/ beside it): log files, search paths
 * into the tree, the user's language, the program's own fonts.
 *
 * Main thread, before any other thread exists (the environment is
 * changed). They allocate and touch files.
 */
#pragma once

#include <string>

/* Prepares the environment; sets localedir when running from the tree.
 * Ends the process with 11 to 14 when log files cannot be set up. */
void fixup_bundle_environment (int argc, char* argv[], std::string& localedir);
/* the counterpart of keeping the process out of App Nap; nothing on X11 */
void no_app_nap ();
/* LANGUAGE and LANG from the user's locale variables */
void set_language_preference ();
/* registers SorrelMono.ttf and SorrelSans.ttf with fontconfig */
void load_custom_fonts ();

/* The contents folder of the run tree holding this executable (the parent
 * of the executable's folder), or empty when that is not a run tree. */
std::string bundle_contents_folder ();
