/* The LV2 external-editor extension, as its published definition has it
 * (the LV2 headers of the system do not carry it): an editor that opens a
 * window of its own, given a closed callback and a name for its window,
 * and handing back a record of three operations that the host calls in
 * the GUI thread. Two URIs name the same thing: the extension's own and
 * the older one in the LV2 UI namespace. */
#pragma once

#include <lv2/ui/ui.h>

#define MZ_LV2_EXTERNAL_UI_URI "http://kxstudio.sf.net/ns/lv2ext/external-ui"
#define MZ_LV2_EXTERNAL_UI__Host MZ_LV2_EXTERNAL_UI_URI "#Host"
#define MZ_LV2_EXTERNAL_UI__Widget MZ_LV2_EXTERNAL_UI_URI "#Widget"
#define MZ_LV2_UI__external LV2_UI_PREFIX "external"

extern "C" {

/* what the editor returns as its widget; each operation takes the record */
typedef struct MZ_LV2_External_UI_Widget {
	void (*run) (struct MZ_LV2_External_UI_Widget*);
	void (*show) (struct MZ_LV2_External_UI_Widget*);
	void (*hide) (struct MZ_LV2_External_UI_Widget*);
} MZ_LV2_External_UI_Widget;

/* what the host gives the editor: ui_closed is called with the
 * controller when the editor's window was closed */
typedef struct MZ_LV2_External_UI_Host {
	void (*ui_closed) (LV2UI_Controller controller);
	char const* plugin_human_id;
} MZ_LV2_External_UI_Host;
}
