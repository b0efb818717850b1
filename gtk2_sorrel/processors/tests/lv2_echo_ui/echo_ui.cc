/* The editors of the tests' echo plug-in: a button sends the plug-in an
 * atom:Int counting the clicks, a label shows the last atom:Int the
 * plug-in sent back. A GTK+ 2 widget, as the host embeds it, or the same
 * in an external editor's window of its own, titled with the name the
 * host gave it; closed from the window manager, the external editor tells
 * the host in its next run. */
#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <lv2/atom/atom.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "processors/lv2_external_ui.h"

namespace {

// Each editor instance is one EchoUI, made in make and given to the host as the handle that
// port_event and cleanup cast back. Both instantiate functions share make for the URIDs and the
// widgets; the external one then wraps the box in a window and fills in three callbacks. Clicks
// leave through the host's write function, replies come in through port_event and end up in a
// label. Closing the external window only sets a flag, which external_run later turns into a call
// to the host.
struct EchoUI {
	// The external callbacks get only this member's address and cast it to EchoUI*, so it has to
	// stay at offset 0.
	MZ_LV2_External_UI_Widget external; // first: what an external editor hands over
	MZ_LV2_External_UI_Host const* host;
	GtkWidget* window; // an external editor's own
	bool closed;
	LV2UI_Write_Function write;
	LV2UI_Controller controller;
	LV2_URID event_transfer, atom_int;
	GtkWidget* box;
	GtkWidget* label;
	GtkWidget* values; // how many floats the host sent, and the last
	int32_t clicks;
	int floats;
};

void
clicked (GtkButton*, gpointer data)
{
	EchoUI* ui = static_cast<EchoUI*> (data);
	// The counter goes up before it is sent, so the first click sends 1. The atom's own size
	// covers the 4-byte body alone, while write gets the whole 12 bytes, header included.
	LV2_Atom_Int const a { { sizeof (int32_t), ui->atom_int }, ++ui->clicks };
	ui->write (ui->controller, 0, sizeof (a), ui->event_transfer, &a);
}

EchoUI*
make (LV2UI_Write_Function write, LV2UI_Controller controller, LV2_Feature const* const* features)
{
	LV2_URID_Map const* map = nullptr;
	for (int i = 0; features && features[i]; ++i) {
		if (!strcmp (features[i]->URI, LV2_URID__map)) {
			map = static_cast<LV2_URID_Map const*> (features[i]->data);
		}
	}
	// Checked before anything is allocated, so a host without urid:map leaves nothing to free.
	if (!map) {
		return nullptr;
	}
	// The empty braces zero every member; cleanup relies on window being null in an embedded
	// editor.
	EchoUI* ui = new EchoUI {};
	ui->write = write;
	ui->controller = controller;
	ui->event_transfer = map->map (map->handle, LV2_ATOM__eventTransfer);
	ui->atom_int = map->map (map->handle, LV2_ATOM__Int);
	ui->box = gtk_vbox_new (FALSE, 4);
	gtk_widget_set_size_request (ui->box, 240, 120);
	GtkWidget* button = gtk_button_new_with_label ("Send");
	gtk_widget_set_name (button, "echo-send");
	g_signal_connect (button, "clicked", G_CALLBACK (clicked), ui);
	ui->label = gtk_label_new ("nothing heard");
	gtk_widget_set_name (ui->label, "echo-heard");
	gtk_box_pack_start (GTK_BOX (ui->box), button, FALSE, FALSE, 0);
	gtk_box_pack_start (GTK_BOX (ui->box), ui->label, TRUE, TRUE, 0);
	ui->values = gtk_label_new ("0");
	gtk_widget_set_name (ui->values, "echo-values");
	gtk_box_pack_start (GTK_BOX (ui->box), ui->values, FALSE, FALSE, 0);
	return ui;
}

LV2UI_Handle
instantiate (LV2UI_Descriptor const*, char const*, char const*, LV2UI_Write_Function write, LV2UI_Controller controller,
	     LV2UI_Widget* widget, LV2_Feature const* const* features)
{
	EchoUI* ui = make (write, controller, features);
	if (ui) {
		*widget = ui->box;
	}
	return ui;
}

void
external_run (MZ_LV2_External_UI_Widget* w)
{
	EchoUI* ui = reinterpret_cast<EchoUI*> (w);
	if (ui->closed) {
		// Reset before the call, so one close is reported once and ui is not touched after the
		// host has been told.
		ui->closed = false;
		ui->host->ui_closed (ui->controller);
	}
}

void
external_show (MZ_LV2_External_UI_Widget* w)
{
	// make shows none of its widgets, so the whole tree has to be shown here, not the window
	// alone.
	gtk_widget_show_all (reinterpret_cast<EchoUI*> (w)->window);
}

void
external_hide (MZ_LV2_External_UI_Widget* w)
{
	gtk_widget_hide (reinterpret_cast<EchoUI*> (w)->window);
}

gboolean
closed (GtkWidget* window, GdkEvent*, gpointer data)
{
	gtk_widget_hide (window);
	static_cast<EchoUI*> (data)->closed = true;
	// TRUE stops GTK+ from destroying the window, which a later show, port_event and cleanup still
	// use.
	return TRUE;
}

LV2UI_Handle
instantiate_external (LV2UI_Descriptor const* d, char const*, char const*, LV2UI_Write_Function write,
		      LV2UI_Controller controller, LV2UI_Widget* widget, LV2_Feature const* const* features)
{
	// "echo-external-old#ui" looks for the host under the older URI, "echo-external#ui" under the
	// other.
	char const* host_uri = strstr (d->URI, "-old") ? MZ_LV2_UI__external : MZ_LV2_EXTERNAL_UI__Host;
	MZ_LV2_External_UI_Host const* host = nullptr;
	for (int i = 0; features && features[i]; ++i) {
		if (!strcmp (features[i]->URI, host_uri)) {
			host = static_cast<MZ_LV2_External_UI_Host const*> (features[i]->data);
		}
	}
	EchoUI* ui = host ? make (write, controller, features) : nullptr;
	if (!ui) {
		return nullptr;
	}
	ui->host = host;
	ui->external = { external_run, external_show, external_hide };
	ui->window = gtk_window_new (GTK_WINDOW_TOPLEVEL);
	gtk_window_set_title (GTK_WINDOW (ui->window), host->plugin_human_id ? host->plugin_human_id : "");
	gtk_container_add (GTK_CONTAINER (ui->window), ui->box);
	g_signal_connect (ui->window, "delete-event", G_CALLBACK (closed), ui);
	*widget = &ui->external;
	return ui;
}

void
cleanup (LV2UI_Handle h)
{
	EchoUI* ui = static_cast<EchoUI*> (h);
	// Destroying the window takes the box and labels with it; this comes before the delete, as
	// their signal handlers hold ui.
	if (ui->window) {
		gtk_widget_destroy (ui->window);
	}
	delete ui;
}

void
port_event (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, void const* buffer)
{
	EchoUI* ui = static_cast<EchoUI*> (h);
	LV2_Atom const* a = static_cast<LV2_Atom const*> (buffer);
	// Format 0 is a plain control value; only the running count is shown, the float itself is not
	// read.
	if (format == 0 && size == sizeof (float)) {
		char text[32];
		snprintf (text, sizeof (text), "%d", ++ui->floats);
		gtk_label_set_text (GTK_LABEL (ui->values), text);
		return;
	}
	// The size is tested before the type is read, so a buffer under 12 bytes is dropped unread.
	if (format != ui->event_transfer || size < sizeof (LV2_Atom_Int) || a->type != ui->atom_int) {
		return;
	}
	char text[64];
	snprintf (text, sizeof (text), "heard %d on port %u", (int) reinterpret_cast<LV2_Atom_Int const*> (a)->body,
		  port);
	gtk_label_set_text (GTK_LABEL (ui->label), text);
}

LV2UI_Descriptor const descriptors[] = {
	{ "urn:martenzeta:test:echo#ui", instantiate, cleanup, port_event, nullptr },
	{ "urn:martenzeta:test:echo-knob#ui", instantiate, cleanup, port_event, nullptr },
	{ "urn:martenzeta:test:echo-fixed#ui", instantiate, cleanup, port_event, nullptr },
	{ "urn:martenzeta:test:echo-external#ui", instantiate_external, cleanup, port_event, nullptr },
	{ "urn:martenzeta:test:echo-external-old#ui", instantiate_external, cleanup, port_event, nullptr },
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT LV2UI_Descriptor const*
lv2ui_descriptor (uint32_t index)
{
	// Indices 0 to 4 give a descriptor; 5 gives null, which ends the host's enumeration.
	return index < sizeof (descriptors) / sizeof (descriptors[0]) ? &descriptors[index] : nullptr;
}
