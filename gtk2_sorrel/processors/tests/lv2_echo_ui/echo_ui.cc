/* The editor of the tests' echo plug-in: its button sends the plug-in an
 * atom:Int counting the clicks, its label shows the last atom:Int the
 * plug-in sent back. A GTK+ 2 widget, as the host embeds it. */
#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <lv2/atom/atom.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

namespace {

struct EchoUI {
	LV2UI_Write_Function write;
	LV2UI_Controller controller;
	LV2_URID event_transfer, atom_int;
	GtkWidget* box;
	GtkWidget* label;
	int32_t clicks;
};

void
clicked (GtkButton*, gpointer data)
{
	EchoUI* ui = static_cast<EchoUI*> (data);
	LV2_Atom_Int const a { { sizeof (int32_t), ui->atom_int }, ++ui->clicks };
	ui->write (ui->controller, 0, sizeof (a), ui->event_transfer, &a);
}

LV2UI_Handle
instantiate (LV2UI_Descriptor const*, char const*, char const*, LV2UI_Write_Function write, LV2UI_Controller controller,
	     LV2UI_Widget* widget, LV2_Feature const* const* features)
{
	LV2_URID_Map const* map = nullptr;
	for (int i = 0; features && features[i]; ++i) {
		if (!strcmp (features[i]->URI, LV2_URID__map)) {
			map = static_cast<LV2_URID_Map const*> (features[i]->data);
		}
	}
	if (!map) {
		return nullptr;
	}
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
	*widget = ui->box;
	return ui;
}

void
cleanup (LV2UI_Handle h)
{
	delete static_cast<EchoUI*> (h);
}

void
port_event (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, void const* buffer)
{
	EchoUI* ui = static_cast<EchoUI*> (h);
	LV2_Atom const* a = static_cast<LV2_Atom const*> (buffer);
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
	{ "urn:martenzeta:test:echo-fixed#ui", instantiate, cleanup, port_event, nullptr },
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT LV2UI_Descriptor const*
lv2ui_descriptor (uint32_t index)
{
	return index < 2 ? &descriptors[index] : nullptr;
}
