/* The LV2 note-names extension of this program's host: a plug-in that
 * names its programs, notes and controllers in a MIDI name document
 * offers the interface as extension data; the host reads the document in
 * the GUI thread and registers it with the patch-name library, so a MIDI
 * lane can offer it as "Plugin Provided". A plug-in whose names change
 * (another bank loaded) tells the host through the optional update
 * feature, from any thread but the one that runs it.
 *
 * Plain C, shared by the host and the plug-ins that offer it. */
#ifndef MZ_LV2_MIDNAM_H
#define MZ_LV2_MIDNAM_H

#include <lv2/core/lv2.h>

#define MZ_LV2_MIDNAM_URI "http://martenzeta.invalid/ns/lv2/midnam"
#define MZ_LV2_MIDNAM__interface MZ_LV2_MIDNAM_URI "#interface"
#define MZ_LV2_MIDNAM__update MZ_LV2_MIDNAM_URI "#update"

#ifdef __cplusplus
extern "C" {
#endif

/* the update feature's data */
typedef struct {
	void* handle;
	void (*update) (void* handle);
} MZ_LV2_Midnam;

/* the extension data. midnam gives the document's text and model the
 * name of the device it describes, each a new string (or null) that the
 * host hands back to free. The host calls them outside the run, also
 * while another thread runs the plug-in. */
typedef struct {
	char* (*midnam) (LV2_Handle instance);
	char* (*model) (LV2_Handle instance);
	void (*free) (char* text);
} MZ_LV2_Midnam_Interface;

#ifdef __cplusplus
}
#endif

#endif
