/*
 * Builds the whole notice in its constructor, taking the manual's address from the configuration
 * at that moment, so a later change of the setting does not alter a dialog that already exists.
 */
#include "video/export_video_infobox.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "sorrel/rc_configuration.h"

#include "config/i18n.h"
#include "config/program_name.h"

std::string
ExportVideoInfobox::manual_base ()
{
	return SORREL::Config->get_reference_manual_url ();
}

ExportVideoInfobox::ExportVideoInfobox (SORREL::Session* s)
	: SorrelDialog (_ ("Video Export Info"), false, false)
	, showagain_checkbox (_ ("Do Not Show This Dialog Again (Reset in Edit > Preferences > Video)."))
{
	set_session (s);

	set_name ("ExportVideoInfobox");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (false);

	Gtk::Label* l;
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);

	l = Gtk::manage (new Gtk::Label (_ ("<b>Video Export Info</b>"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false));
	l->set_use_markup ();
	vbox->pack_start (*l, false, true);
	// The text puts its own slash after %2, so a base address ending in one would show two. No
	// markup is set on this label, so an ampersand in the address appears as it stands.
	l = Gtk::manage (new Gtk::Label (
		string_compose (_ ("%1 does not include commercial licenses for encoding audio/video. "
				   "Visit https://www.codec-licensing.example.org/ for information about licensing "
				   "various audio/video codecs.\n\n"
				   "Video encoding is a non-trivial task with many details.\n\n"
				   "Please see the manual at %2/video-timeline/operations/#export.\n\n"
				   "Open Manual in Browser? "),
				PROGRAM_NAME, manual_base ()),
		Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false));
	// The wrapped text needs a width to break at; -1 leaves the height to follow from the lines.
	l->set_size_request (700, -1);
	l->set_line_wrap ();
	vbox->pack_start (*l, false, true, 4);

	vbox->pack_start (*Gtk::manage (new Gtk::HSeparator), true, true, 2);
	// A member, not a managed widget: the box does not delete it, and its state stays readable
	// after the response.
	vbox->pack_start (showagain_checkbox, false, true, 2);

	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (*vbox, false, false);

	showagain_checkbox.set_active (false);
	show_all_children ();
	add_button (Gtk::Stock::YES, Gtk::RESPONSE_YES);
	add_button (Gtk::Stock::NO, Gtk::RESPONSE_NO);
}

ExportVideoInfobox::~ExportVideoInfobox () {}
