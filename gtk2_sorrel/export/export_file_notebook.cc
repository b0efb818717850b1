/*
 * Shows the outputs of an export as notebook tabs, each file page editing one pair of format state
 * and filename state held by the profile manager, with a last tab that only carries the add
 * button. A format state has an optional profile and the settings the page really writes: choosing
 * a profile copies it into the settings, and turning a control then changes the settings but
 * mostly leaves the profile alone. User changes run from the controls through control_changed into
 * the settings, then out through ProfileChanged to the notebook's listeners.
 * set_session_and_manager has to come first, since the pages are built from the manager's lists.
 */
#include "export/export_file_notebook.h"

#include <algorithm>

#include <glib.h>

#include <glibmm/miscutils.h>

#include <gtkmm/image.h>
#include <gtkmm/table.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/export_writer.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "export/soundcloud_export_selector.h"

using namespace SORREL;

namespace {

// One row of the file type combo: the row's number in the combo is its index in the table below.
struct TypeRow {
	ExportFormatBase::FormatId id;
	// N_ only marks the text for translation; build_format_controls translates it with _ when it
	// fills the combo.
	char const* name;
};
// The order matters beyond looks: controls_to_settings indexes this table with the combo's row,
// and save_format_preset stores the bare row number. With FLAC at index 2, a preset holds type 2,
// so a row inserted above it would make old presets load as another type. New types belong at the
// end.
TypeRow const types[] = {
	{ ExportFormatBase::F_WAV, N_ ("WAV") },   { ExportFormatBase::F_AIFF, N_ ("AIFF") },
	{ ExportFormatBase::F_FLAC, N_ ("FLAC") }, { ExportFormatBase::F_Ogg, N_ ("Ogg Vorbis") },
	{ ExportFormatBase::F_MP3, N_ ("MP3") },
};

/* the lossy codecs choose their own sample format */
bool
lossy (ExportFormatBase::FormatId id)
{
	// Used twice: to grey out the sample format combo and to write SF_Float in place of its row.
	return id == ExportFormatBase::F_Ogg || id == ExportFormatBase::F_MP3;
}

struct DepthRow {
	ExportFormatBase::SampleFormat format;
	char const* name;
};
// Indexed by combo row and stored in presets by row number, so the order is fixed in the same way
// as for the file types.
DepthRow const depths[] = {
	{ ExportFormatBase::SF_16, N_ ("16-bit integer") },
	{ ExportFormatBase::SF_24, N_ ("24-bit integer") },
	{ ExportFormatBase::SF_32, N_ ("32-bit integer") },
	{ ExportFormatBase::SF_Float, N_ ("32-bit float") },
};

/* 0: the session's own rate */
uint32_t const rates[] = { 0, 22050, 44100, 48000, 88200, 96000, 192000 };

// There is no id beside these names: controls_to_settings casts the row straight to DitherType and
// settings_to_controls casts back, so the order must be that of the enum's values. "Shaped", for
// instance, is row 3 and is written as the DitherType of value 3.
char const* const dithers[] = { N_ ("None"), N_ ("Rectangular"), N_ ("Triangular"), N_ ("Shaped") };

void
make_bold (Gtk::Label& l)
{
	Pango::AttrList attrs;
	Pango::Attribute bold = Pango::Attribute::create_attr_weight (Pango::Weight (700));
	attrs.insert (bold);
	l.set_attributes (attrs);
}

// Gives an empty image when the icon isn't found, so callers can dereference the result without a
// check. The image is managed and belongs to the widget it is put into.
Gtk::Image*
icon (char const* name)
{
	Glib::RefPtr<Gdk::Pixbuf> p = SORREL_UI_UTILS::get_icon (name, std::string ());
	return Gtk::manage (p ? new Gtk::Image (p) : new Gtk::Image);
}

} // namespace

ExportFileNotebook::ExportFileNotebook ()
	: add_tab_box (false, 0)
	, add_tab_page (false, 0)
{
	add_format_button.set_image (*icon ("add"));
	add_format_button.set_label (_ ("Add another format"));
	add_format_button.set_alignment (0.0, 0.5);
	add_format_button.set_relief (Gtk::RELIEF_NONE);
	add_tab_box.pack_start (add_format_button, true, true, 0);
	append_page (add_tab_page, add_tab_box);
	set_tab_label_packing (add_tab_page, true, true, Gtk::PACK_START);
	add_tab_box.show_all_children ();

	// Connected only after append_page: GTK switches to the first page a notebook gets, and the
	// handler ends in update_soundcloud_upload, which reads the profile_manager that
	// set_session_and_manager sets.
	page_switch_connection =
		signal_switch_page ().connect (sigc::mem_fun (*this, &ExportFileNotebook::handle_page_change));
	add_format_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFileNotebook::add_new_file_page));
}

ExportFileNotebook::~ExportFileNotebook ()
{
	/* the pages go before the members they may still call */
	page_switch_connection.disconnect ();
}

void
ExportFileNotebook::set_session_and_manager (Session* s, ExportProfileManagerPtr manager)
{
	// The session and the manager are both stored before the pages are rebuilt, because
	// add_file_page hands them to each new page.
	SessionHandlePtr::set_session (s);
	profile_manager = manager;
	sync_with_manager ();
}

void
ExportFileNotebook::sync_with_manager ()
{
	// Removing the shown page makes GTK switch to another one. Without the block the handler would
	// run amid the teardown and pair the remaining pages by position with the manager's lists,
	// which may already describe other outputs.
	page_switch_connection.block ();
	// Page 0 is removed until one page is left; that one is the add tab, which stays for the
	// notebook's lifetime.
	while (get_n_pages () > 1) {
		remove_page (0);
	}
	page_switch_connection.unblock ();
	next_page_number = 1;
	last_file_page = 0;

	ExportProfileManager::FormatStateList const& formats = profile_manager->get_formats ();
	ExportProfileManager::FilenameStateList const& names = profile_manager->get_filenames ();
	auto f = formats.begin ();
	auto n = names.begin ();
	// The two lists are walked in step, the nth format going with the nth filename, and the walk
	// ends with the shorter one: three formats and two filenames make two pages.
	for (; f != formats.end () && n != names.end (); ++f, ++n) {
		add_file_page (*f, *n);
	}
	set_current_page (0);
	update_soundcloud_upload ();
	ProfileChanged ();
}

void
ExportFileNotebook::update_example_filenames ()
{
	for (FilePage* p : file_pages ()) {
		p->update_example_filename ();
	}
}

void
ExportFileNotebook::update_soundcloud_upload ()
{
	ExportProfileManager::FormatStateList const& formats = profile_manager->get_formats ();
	int n = 0;
	// Pages and format states are matched by position, so the file pages must stand in the order
	// of the manager's list. The bound on n keeps a longer list from asking for pages that don't
	// exist.
	for (auto f = formats.begin (); f != formats.end () && n < get_n_pages (); ++f, ++n) {
		FilePage* page = dynamic_cast<FilePage*> (get_nth_page (n));
		if (!page) {
			continue;
		}
		// A state may have no profile, but its settings must be there. Both get the mark, as the
		// settings are what is written and the profile is what soundcloud_upload_changed saves.
		if ((*f)->format) {
			(*f)->format->set_soundcloud_upload (page->get_soundcloud_upload ());
		}
		(*f)->settings->set_soundcloud_upload (page->get_soundcloud_upload ());
	}
	if (upload_box) {
		upload_box->hide ();
	}
}

std::vector<ExportFileNotebook::FilePage*>
ExportFileNotebook::file_pages () const
{
	std::vector<FilePage*> v;
	for (int n = 0; n < get_n_pages (); ++n) {
		// The add tab is a plain page, so the cast fails for it and it is left out; the result's
		// size is the number of outputs.
		if (FilePage* p = dynamic_cast<FilePage*> (const_cast<ExportFileNotebook*> (this)->get_nth_page (n))) {
			v.push_back (p);
		}
	}
	return v;
}

ExportFileNotebook::FilePage*
ExportFileNotebook::current_file_page () const
{
	ExportFileNotebook* self = const_cast<ExportFileNotebook*> (this);
	// While the add tab is the current page the cast gives null and the first file page stands in.
	// The result is null only when there are no file pages at all, as before the first
	// sync_with_manager.
	if (FilePage* p = dynamic_cast<FilePage*> (self->get_nth_page (get_current_page ()))) {
		return p;
	}
	return dynamic_cast<FilePage*> (self->get_nth_page (0));
}

void
ExportFileNotebook::add_file_page (FormatStatePtr format, FilenameStatePtr name)
{
	// The page is managed, so the notebook owns it and its removal ends it. The number is taken
	// from a counter that goes back to 1 only in sync_with_manager: after pages 1 and 2, removing
	// 1 and adding another gives 3, and no two tabs share a number.
	FilePage* page = Gtk::manage (new FilePage (_session, profile_manager, this, next_page_number, format, name));
	page->ProfileChanged.connect (sigc::mem_fun (ProfileChanged, &sigc::signal<void>::emit));
	// The add tab has the last index, so inserting there puts the page just before it: with two
	// file pages there are three pages, the new one gets index 2 and the add tab moves to 3.
	insert_page (*page, page->get_tab_widget (), get_n_pages () - 1);
	update_remove_file_page_sensitivity ();
	show_all_children ();
	++next_page_number;
	ProfileChanged ();
}

void
ExportFileNotebook::add_new_file_page ()
{
	FilePage* page = dynamic_cast<FilePage*> (get_nth_page (get_current_page ()));
	if (!page) {
		return;
	}
	// The copies are made by the manager, not here, so that the new page edits a pair of its own
	// and changes to it don't reach the page it was copied from.
	FilenameStatePtr name = profile_manager->duplicate_filename_state (page->get_filename_state ());
	FormatStatePtr format = profile_manager->duplicate_format_state (page->get_format_state ());
	add_file_page (format, name);
}

void
ExportFileNotebook::remove_file_page (FilePage* page)
{
	/* the last pair stays: an export always has an output */
	if (file_pages ().size () < 2) {
		return;
	}
	// The states are read from the page before remove_page, since a managed page may be gone once
	// the notebook lets go of it.
	profile_manager->remove_format_state (page->get_format_state ());
	profile_manager->remove_filename_state (page->get_filename_state ());
	remove_page (*page);
	/* a removed page shown gives way to a file page, not to the add tab */
	if (get_current_page () + 1 == get_n_pages ()) {
		// With one file page left there are two pages and the add tab is index 1; being current it
		// meets the test, and page 0 is shown instead.
		set_current_page (get_n_pages () - 2);
	}
	update_remove_file_page_sensitivity ();
	ProfileChanged ();
}

void
ExportFileNotebook::update_remove_file_page_sensitivity ()
{
	// Only the first page needs this. New pages go in at the end, so a page that was first stays
	// first, and when a single page is left it is the first.
	if (FilePage* first = dynamic_cast<FilePage*> (get_nth_page (0))) {
		// The count includes the add tab, so more than 2 means at least two file pages.
		first->set_remove_sensitive (get_n_pages () > 2);
	}
}

void
ExportFileNotebook::handle_page_change (GtkNotebookPage*, guint page)
{
	/* the last tab only holds the add button: back to the page shown before */
	if ((int) page + 1 == get_n_pages ()) {
		/* the page shown before may be the one just removed */
		last_file_page = std::max (0, std::min (last_file_page, get_n_pages () - 2));
		// With no file page the clamp gives 0, which is the add tab itself, and there is nothing
		// to go back to. Otherwise the switch below runs this handler again for the file page,
		// through the else branch.
		if (last_file_page != (int) page) {
			set_current_page (last_file_page);
		}
	} else {
		last_file_page = page;
	}
	update_soundcloud_upload ();
}

/* ---- a file page ---- */

ExportFileNotebook::FilePage::FilePage (Session* s, ExportProfileManagerPtr manager, ExportFileNotebook* parent,
					uint32_t number, FormatStatePtr format, FilenameStatePtr name)
	: Gtk::VBox (false, 0)
	, format_state (format)
	, filename_state (name)
	, profile_manager (manager)
	, sample_filename (parent->sample_filename)
	, timespan_required (parent->timespan_required)
	, format_heading (_ ("Format"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, format_alignment (0.5, 0.5, 1, 1)
	, format_box (false, 6)
	, normalize_check (_ ("Normalize to"))
	, normalize_target (0.1, 1)
	, true_peak_label (_ ("true peak at most (dBTP)"))
	, true_peak_target (0.1, 1)
	, tag_check (_ ("Tag file with session's metadata"))
	, location_heading (_ ("Location"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, location_alignment (0.5, 0.5, 1, 1)
	, upload_check (_ ("Upload to Soundcloud"))
	, analyse_check (_ ("Analyze Exported Audio"))
	, analyse_box (false, 6)
	, tab_box (false, 0)
	, tab_text ("")
	, close_alignment (0.5, 0.5, 1, 1)
	, index (number)
{
	set_border_width (12);
	pack_start (format_heading, false, false, 0);
	pack_start (format_alignment, false, false, 0);
	pack_start (location_heading, false, false, 0);
	pack_start (location_alignment, false, false, 0);
	pack_start (analyse_box, false, false, 0);
	analyse_box.pack_start (analyse_check, false, false, 0);

	build_format_controls ();
	format_alignment.add (format_box);
	format_alignment.set_padding (6, 12, 18, 0);
	location_alignment.add (filename_selector);
	location_alignment.set_padding (0, 12, 18, 0);
	make_bold (format_heading);
	make_bold (location_heading);
	make_bold (tab_text);

	// The selectors get their states before their signals are connected further down, so a choice
	// they make while filling doesn't reach critical_selection_changed on a half-built page.
	format_selector.set_state (format_state, s);
	filename_selector.set_state (filename_state, s);

	close_button.signal_clicked ().connect (
		sigc::bind (sigc::mem_fun (*parent, &ExportFileNotebook::remove_file_page), this));
	profile_manager->ProfileListChanged.connect (
		profile_list_connection, invalidator (*this), [this] () { format_selector.update_format_list (); },
		Guikit::UI::instance ());
	// An edited profile keeps its id, so follow_chosen_profile would see no difference and leave
	// the old values in the settings. The flag makes it copy anyway. It is set only when the saved
	// profile is the one this page has chosen.
	format_selector.ProfileSaved.connect ([this] (ExportFormatSpecPtr f) {
		/* an edited profile is the page's format again */
		profile_edited = f == format_state->format;
		save_format_to_manager (f);
	});
	format_selector.ProfileRemovalAsked.connect (sigc::mem_fun (*this, &FilePage::remove_format_asked));
	format_selector.NewProfileAsked.connect (sigc::mem_fun (*this, &FilePage::new_format_asked));
	format_selector.ProfileEditCancelled.connect (
		[this] (ExportFormatSpecPtr f) { profile_manager->revert_format_profile (f); });
	format_selector.ProfileChanged.connect (sigc::mem_fun (*this, &FilePage::critical_selection_changed));
	filename_selector.ProfileChanged.connect (sigc::mem_fun (*this, &FilePage::critical_selection_changed));
	// This must be connected before the page's own handler, as handlers run in the order of
	// connection: the notebook first copies the mark into the profile, then
	// soundcloud_upload_changed saves that profile to disk.
	upload_check.signal_toggled ().connect (sigc::mem_fun (*parent, &ExportFileNotebook::update_soundcloud_upload));
	upload_check_connection =
		upload_check.signal_toggled ().connect (sigc::mem_fun (*this, &FilePage::soundcloud_upload_changed));
	analyse_check_connection =
		analyse_check.signal_toggled ().connect (sigc::mem_fun (*this, &FilePage::analysis_changed));

	close_button.add (*icon ("close"));
	close_alignment.add (close_button);
	close_alignment.set (0.5, 0.5, 0, 0);
	tab_box.pack_start (tab_text, false, false, 3);
	tab_box.pack_end (close_alignment, false, false, 0);
	tab_box.show_all_children ();

	/* the selector chose before the page listened */
	follow_chosen_profile ();
	// follow_chosen_profile fills the controls only when it copies a profile. A page without one,
	// or whose settings already carry the profile's id and perhaps the user's changes, is filled
	// here.
	settings_to_controls ();
	update_tab_label ();
	update_example_filename ();
	show_all_children ();
	update_sensitivity ();
}

ExportFileNotebook::FilePage::~FilePage () {}

void
ExportFileNotebook::FilePage::build_format_controls ()
{
	for (TypeRow const& t : types) {
		type_choice.append_text (_ (t.name));
	}
	for (DepthRow const& d : depths) {
		depth_choice.append_text (_ (d.name));
	}
	for (uint32_t r : rates) {
		rate_choice.append_text (r ? string_compose (_ ("%1 Hz"), r) : std::string (_ ("Session rate")));
	}
	for (char const* d : dithers) {
		dither_choice.append_text (_ (d));
	}
	normalize_target.set_range (-90, 0);
	normalize_target.set_increments (0.1, 1);
	normalize_target.set_digits (1);
	normalize_mode.append_text (_ ("dBFS peak"));
	normalize_mode.append_text (_ ("LUFS loudness"));
	true_peak_target.set_range (-20, 0);
	true_peak_target.set_increments (0.1, 1);
	true_peak_target.set_digits (1);

	Gtk::Table* table = Gtk::manage (new Gtk::Table (7, 2));
	table->set_spacings (6);
	auto row = [table] (int n, char const* text, Gtk::Widget& w) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_alignment (1, 0.5);
		table->attach (*l, 0, 1, n, n + 1, Gtk::FILL, Gtk::FILL);
		table->attach (w, 1, 2, n, n + 1);
	};
	Gtk::HBox* norm = Gtk::manage (new Gtk::HBox (false, 6));
	norm->pack_start (normalize_check, false, false);
	norm->pack_start (normalize_target, false, false);
	norm->pack_start (normalize_mode, false, false);
	norm->pack_start (true_peak_label, false, false);
	norm->pack_start (true_peak_target, false, false);
	row (0, _ ("File type"), type_choice);
	row (1, _ ("Sample format"), depth_choice);
	row (2, _ ("Sample rate"), rate_choice);
	row (3, _ ("Dither"), dither_choice);
	table->attach (*norm, 1, 2, 4, 5);
	table->attach (tag_check, 1, 2, 5, 6);
	/* shown for the file types that carry tags, whatever shows the page */
	tag_check.set_no_show_all (true);
	row (6, _ ("Command after export"), command_field);
	command_field.set_tooltip_text (
		_ ("Run on each file once written, without a shell: %f the file, %d its folder, %b its name "
		   "without extension, %N the span's name"));
	format_box.pack_start (format_selector, false, false);
	format_box.pack_start (*table, false, false);

	// The controls are connected last, after the rows and ranges are in, so that filling them
	// doesn't call control_changed and write unfinished choices into the settings.
	for (Gtk::ComboBox* c :
	     { static_cast<Gtk::ComboBox*> (&type_choice), static_cast<Gtk::ComboBox*> (&depth_choice),
	       static_cast<Gtk::ComboBox*> (&rate_choice), static_cast<Gtk::ComboBox*> (&dither_choice),
	       static_cast<Gtk::ComboBox*> (&normalize_mode) }) {
		c->signal_changed ().connect (sigc::mem_fun (*this, &FilePage::control_changed));
	}
	for (Gtk::ToggleButton* b :
	     { static_cast<Gtk::ToggleButton*> (&normalize_check), static_cast<Gtk::ToggleButton*> (&tag_check) }) {
		b->signal_toggled ().connect (sigc::mem_fun (*this, &FilePage::control_changed));
	}
	command_field.signal_changed ().connect (sigc::mem_fun (*this, &FilePage::control_changed));
	for (Gtk::SpinButton* b : { &normalize_target, &true_peak_target }) {
		b->signal_value_changed ().connect (sigc::mem_fun (*this, &FilePage::control_changed));
	}
}

std::string
ExportFileNotebook::FilePage::get_format_name () const
{
	/* the profile's name while the page writes its type of file; a type
	 * chosen on the page since names the files the page writes */
	if (format_state && format_state->format &&
	    (!format_state->settings || format_state->settings->format_id () == format_state->format->format_id ())) {
		// Only the type of file is compared. With a FLAC profile, another sample rate keeps the
		// profile's name in the tab, while picking WAV fails the test and the settings' own format
		// name is shown.
		return format_state->format->name ();
	}
	/* no profile chosen: the page still writes its own settings */
	if (format_state && format_state->settings) {
		return format_state->settings->format_name ();
	}
	return _ ("No format!");
}

void
ExportFileNotebook::FilePage::update_tab_label ()
{
	tab_text.set_text (string_compose (_ ("Format %1: %2"), index, get_format_name ()));
}

void
ExportFileNotebook::FilePage::update_example_filename ()
{
	if (!profile_manager) {
		return;
	}
	// Both functions may be unset: then no span name is required and the example stays empty.
	filename_selector.require_timespan (timespan_required && timespan_required ());
	const std::string example = sample_filename ? sample_filename (format_state, filename_state) : std::string ();
	// Only the file's name is shown, not its folder. An empty path is passed on as it is, because
	// GLib's basename of an empty string is ".".
	filename_selector.set_example_filename (example.empty () ? std::string () : Glib::path_get_basename (example));
}

void
ExportFileNotebook::FilePage::set_remove_sensitive (bool yn)
{
	close_button.set_sensitive (yn);
}

void
ExportFileNotebook::FilePage::critical_selection_changed ()
{
	// This comes first because the tab label, the example and the two check boxes below are all
	// read from the settings it may replace.
	follow_chosen_profile ();
	update_tab_label ();
	update_example_filename ();
	// Showing the settings' values isn't a choice of the user's: unblocked, these toggles would
	// save the profile to disk.
	upload_check_connection.block ();
	analyse_check_connection.block ();
	analyse_check.set_active (format_state->settings->analyse ());
	upload_check.set_active (format_state->settings->soundcloud_upload ());
	analyse_check_connection.unblock ();
	upload_check_connection.unblock ();
	ProfileChanged ();
}

void
ExportFileNotebook::FilePage::follow_chosen_profile ()
{
	ExportFormatSpecPtr chosen = format_state->format;
	if (!chosen) {
		profile_edited = false;
		return;
	}
	/* the settings carry the id of the profile they began from */
	if (profile_edited || chosen->id () != format_state->settings->id ()) {
		*format_state->settings = *chosen;
		settings_to_controls ();
	}
	profile_edited = false;
}

void
ExportFileNotebook::FilePage::analysis_changed ()
{
	/* what this page writes, and its profile on disk; nothing else changes */
	format_state->settings->set_analyse (analyse_check.get_active ());
	if (ExportFormatSpecPtr f = format_state->format) {
		// Unlike the controls that go through control_changed, this one also changes the chosen
		// profile itself, for whoever uses it.
		f->set_analyse (analyse_check.get_active ());
		save_format_to_manager (f);
	}
}

void
ExportFileNotebook::FilePage::soundcloud_upload_changed ()
{
	if (ExportFormatSpecPtr f = format_state->format) {
		save_format_to_manager (f);
	}
}

void
ExportFileNotebook::FilePage::save_format_to_manager (ExportFormatSpecPtr f)
{
	/* a failure is the manager's to tell */
	profile_manager->save_format_to_disk (f);
}

ExportFormatSpecPtr
ExportFileNotebook::FilePage::new_format_asked (ExportFormatSpecPtr)
{
	/* a new profile begins as what the page writes */
	ExportFormatSpecPtr f = profile_manager->get_new_format (format_state->settings);
	f->set_name (_ ("New Format"));
	/* the selector's rows must hold it before the editor runs: a cancel
	 * removes the row shown */
	format_state->format = f;
	format_selector.update_format_list ();
	return f;
}

void
ExportFileNotebook::FilePage::remove_format_asked (ExportFormatSpecPtr f)
{
	profile_manager->remove_format_profile (f);
	format_selector.update_format_list ();
}

void
ExportFileNotebook::FilePage::control_changed ()
{
	// Set while settings_to_controls fills the controls, whose change signals would otherwise lead
	// back here.
	if (showing_settings) {
		return;
	}
	// The settings are written first, since the sensitivity, the tab label and the example are
	// worked out from them. The profile is neither changed nor saved.
	controls_to_settings ();
	update_sensitivity ();
	update_tab_label ();
	update_example_filename ();
	ProfileChanged ();
}

void
ExportFileNotebook::FilePage::update_sensitivity ()
{
	// The type is read from the settings, not from the combo, so the settings must be up to date
	// before this is called.
	const ExportFormatBase::FormatId id = format_state->settings->format_id ();
	depth_choice.set_sensitive (!lossy (id));
	tag_check.set_visible (ExportWriter::carries_tags (id));
	normalize_target.set_sensitive (normalize_check.get_active ());
	normalize_mode.set_sensitive (normalize_check.get_active ());
	// Row 1 of the mode combo is the loudness; the true peak limit is written to the settings only
	// in that mode.
	true_peak_target.set_sensitive (normalize_check.get_active () && normalize_mode.get_active_row_number () == 1);
}

void
ExportFileNotebook::FilePage::controls_to_settings ()
{
	ExportFormatSpecification& f = *format_state->settings;
	const int t = type_choice.get_active_row_number ();
	// A combo without a chosen row reports -1. Each falls back on a default: WAV here, then
	// 16-bit, the session's rate and the first dither type.
	const ExportFormatBase::FormatId id =
		t >= 0 && t < (int) G_N_ELEMENTS (types) ? types[t].id : ExportFormatBase::F_WAV;
	const int d = depth_choice.get_active_row_number ();
	const ExportFormatBase::SampleFormat sf =
		d >= 0 && d < (int) G_N_ELEMENTS (depths) ? depths[d].format : ExportFormatBase::SF_16;
	const int r = rate_choice.get_active_row_number ();
	// The page has no control for broadcast info, so a mark that came with a profile would
	// otherwise stay on when the user picks another type. The test has to precede set_format_id,
	// after which the two ids are equal.
	if (id != f.format_id ()) {
		f.set_broadcast_info (false);
	}
	f.set_format_id (id);
	f.set_tag_support (ExportWriter::carries_tags (id));
	// The combo keeps its row while a lossy type is chosen. Going from WAV at 24-bit to MP3 writes
	// SF_Float, and going back to WAV writes 24-bit again from the untouched row.
	f.set_sample_format (lossy (id) ? ExportFormatBase::SF_Float : sf);
	f.set_sample_rate (r >= 0 && r < (int) G_N_ELEMENTS (rates) ? rates[r] : 0);
	f.set_dither_type ((ExportFormatBase::DitherType) std::max (0, dither_choice.get_active_row_number ()));
	f.set_normalize (normalize_check.get_active ());
	const bool loudness = normalize_mode.get_active_row_number () == 1;
	f.set_normalize_loudness (loudness);
	// One spin button serves both modes. Its value goes to the level of the mode chosen, and the
	// other mode's level keeps what it had in the settings.
	if (loudness) {
		f.set_normalize_lufs (normalize_target.get_value ());
		f.set_normalize_dbtp (true_peak_target.get_value ());
	} else {
		f.set_normalize_dbfs (normalize_target.get_value ());
	}
	f.set_command (command_field.get_text ());
	f.set_tag (tag_check.get_active ());
	f.set_analyse (analyse_check.get_active ());
}

void
ExportFileNotebook::FilePage::settings_to_controls ()
{
	ExportFormatSpecification const& f = *format_state->settings;
	// Each set_active below may fire control_changed. Without the flag, setting the type would
	// write every control back at once, and the old sample format row would overwrite the value
	// that the next loop is about to read from f.
	showing_settings = true;
	for (size_t i = 0; i < G_N_ELEMENTS (types); ++i) {
		if (types[i].id == f.format_id ()) {
			type_choice.set_active (i);
		}
	}
	for (size_t i = 0; i < G_N_ELEMENTS (depths); ++i) {
		if (depths[i].format == f.sample_format ()) {
			depth_choice.set_active (i);
		}
	}
	for (size_t i = 0; i < G_N_ELEMENTS (rates); ++i) {
		// A rate that isn't in the table matches no row and leaves the combo where it was; the
		// type and sample format loops work the same way.
		if (rates[i] == f.sample_rate ()) {
			rate_choice.set_active (i);
		}
	}
	dither_choice.set_active ((int) f.dither_type ());
	normalize_check.set_active (f.normalize ());
	normalize_mode.set_active (f.normalize_loudness () ? 1 : 0);
	normalize_target.set_value (f.normalize_loudness () ? f.normalize_lufs () : f.normalize_dbfs ());
	true_peak_target.set_value (f.normalize_dbtp ());
	command_field.set_text (f.command ());
	tag_check.set_active (f.tag ());
	// This box has a handler of its own that doesn't look at showing_settings and saves the
	// profile to disk, so it is blocked separately.
	analyse_check_connection.block ();
	analyse_check.set_active (f.analyse ());
	analyse_check_connection.unblock ();
	showing_settings = false;
	update_sensitivity ();
}

void
ExportFileNotebook::FilePage::save_format_preset (XMLNode& f) const
{
	auto row = [] (Gtk::ComboBoxText const& c) {
		return const_cast<Gtk::ComboBoxText&> (c).get_active_row_number ();
	};
	if (format_state->format) {
		f.set_property ("profile", format_state->format->id ());
	}
	// The combos are stored as row numbers, which ties presets to the order of the tables above. A
	// combo with nothing chosen is stored as -1, which load_format_preset ignores.
	f.set_property ("type", row (type_choice));
	f.set_property ("depth", row (depth_choice));
	f.set_property ("rate", row (rate_choice));
	f.set_property ("dither", row (dither_choice));
	f.set_property ("normalize", normalize_check.get_active ());
	f.set_property ("analyse", analyse_check.get_active ());
	f.set_property ("tag", tag_check.get_active ());
	f.set_property ("normalize-loudness", row (normalize_mode) == 1);
	f.set_property ("normalize-target", normalize_target.get_value ());
	f.set_property ("true-peak", true_peak_target.get_value ());
	f.set_property ("command", command_field.get_text ());
}

void
ExportFileNotebook::FilePage::load_format_preset (XMLNode const& f)
{
	auto pick = [&f] (Gtk::ComboBoxText& c, char const* key) {
		int v = -1;
		// A row is taken only if the combo has it. A missing key, -1, or a row beyond the list,
		// such as 9 for the five file types, leaves the present choice alone.
		if (f.get_property (key, v) && v >= 0 && v < (int) c.get_model ()->children ().size ()) {
			c.set_active (v);
		}
	};
	pick (type_choice, "type");
	pick (depth_choice, "depth");
	pick (rate_choice, "rate");
	pick (dither_choice, "dither");
	bool yn = false;
	double db = 0;
	std::string cmd;
	if (f.get_property ("normalize", yn)) {
		normalize_check.set_active (yn);
	}
	// Blocked so that loading a preset doesn't write its analyse mark into the chosen profile and
	// onto disk. A preset without the key turns the box off.
	analyse_check_connection.block ();
	analyse_check.set_active (f.get_property ("analyse", yn) && yn);
	analyse_check_connection.unblock ();
	/* presets from before tags tag */
	tag_check.set_active (!f.get_property ("tag", yn) || yn);
	if (f.get_property ("normalize-loudness", yn)) {
		normalize_mode.set_active (yn ? 1 : 0);
	}
	if (f.get_property ("normalize-target", db)) {
		normalize_target.set_value (db);
	}
	if (f.get_property ("true-peak", db)) {
		true_peak_target.set_value (db);
	}
	if (f.get_property ("command", cmd)) {
		command_field.set_text (cmd);
	}
	// The controls that changed have already written the settings through control_changed, but the
	// analyse box was blocked and its value gets there only by this call. It also leaves the
	// settings matching the full set of controls, whatever the steps between wrote.
	controls_to_settings ();
	update_sensitivity ();
	update_tab_label ();
}
