/*
 * Lays out the upload options in a framed table with the progress bar below it, and turns byte
 * counts into the bar's fraction and text. The widgets are public members that the owner reads and
 * writes directly. The e-mail address is filled in once, at construction, from the shared session
 * metadata.
 */
#include "export/soundcloud_export_selector.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "kiln/compose.h"
#include "sorrel/session_metadata.h"

#include "config/i18n.h"
#include "config/utils.h"

using namespace Gtk;

SoundcloudExportSelector::SoundcloudExportSelector ()
	: VBox (false, 0)
	, public_toggle (_ ("Make files public"), false)
	, browser_toggle (_ ("Open uploaded files in browser"), false)
	, downloadable_toggle (_ ("Make files downloadable"), false)
{
	Label* email_label = manage (new Label (_ ("User Email"), 1.0, 0.5, false));
	Label* password_label = manage (new Label (_ ("Password"), 1.0, 0.5, false));
	email_label->set_name ("ExportFormatLabel");
	password_label->set_name ("ExportFormatLabel");
	email_entry.set_name ("ExportFormatDisplay");
	password_entry.set_name ("ExportFormatDisplay");
	public_toggle.set_name ("ExportCheckbox");
	downloadable_toggle.set_name ("ExportCheckbox");

	// The metadata object is shared by the whole program and may not exist yet; it is made here
	// because the next step reads the address from it.
	if (!SORREL::SessionMetadata::_metadata) {
		SORREL::SessionMetadata::_metadata = new SORREL::SessionMetadata;
	}
	email_entry.set_text (SORREL::SessionMetadata::_metadata->user_email ());
	password_entry.set_visibility (false);

	Frame* frame = manage (new Frame);
	frame->set_border_width (4);
	frame->set_shadow_type (SHADOW_ETCHED_OUT);
	frame->set_name ("soundcloud_export_box");
	pack_start (*frame, false, false);

	Table* table = manage (new Table (4, 3, false));
	table->set_border_width (4);
	table->set_col_spacings (5);
	table->set_row_spacings (5);
	frame->add (*table);

	Image* logo = manage (new Image);
	if (Glib::RefPtr<Gdk::Pixbuf> pb = SORREL_UI_UTILS::get_icon ("soundcloud", "")) {
		logo->set (pb);
	}
	AttachOptions const both = EXPAND | FILL;
	table->attach (*logo, 0, 1, 0, 2, both, both, 0, 0);
	table->attach (*email_label, 0, 1, 1, 2, both, both, 0, 0);
	table->attach (email_entry, 1, 3, 1, 2, both, both, 0, 0);
	table->attach (*password_label, 0, 1, 2, 3, both, both, 0, 0);
	table->attach (password_entry, 1, 3, 2, 3, both, both, 0, 0);
	table->attach (public_toggle, 2, 3, 3, 4, both, both, 0, 0);
	table->attach (browser_toggle, 2, 3, 4, 5, both, both, 0, 0);
	table->attach (downloadable_toggle, 2, 3, 5, 6, both, both, 0, 0);

	// Packed outside the frame, so the show_all below does not show the bar.
	pack_end (upload_bar, false, false);
	frame->show_all ();
}

int
SoundcloudExportSelector::do_progress_callback (double total, double done, std::string const& title)
{
	if (cancel) {
		upload_bar.set_fraction (0);
		return -1;
	}
	// A total of zero, below zero, infinite or NaN counts as no progress, as NaN > 0 is false;
	// otherwise 512 of 2048 gives 0.25.
	double const fraction = (total > 0 && std::isfinite (total)) ? done / total : 0;
	// Held within 0 and 1, so a count that runs past the total shows a full bar.
	upload_bar.set_fraction (std::max (0.0, std::min (1.0, fraction)));
	upload_bar.set_text (string_compose (_ ("%1: %2 of %3 bytes uploaded"), title, done, total));
	return 0;
}
