#include "session_dialogs/add_route_dialog.h"

#include <cmath>

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>

#include "sorrel/template_utils.h"

#include "app/i18n.h"

std::vector<std::pair<std::string, std::string> > AddRouteDialog::builtin_types;

AddRouteDialog::AddRouteDialog ()
	: SorrelDialog (_ ("Add Track/Bus/VCA"), false, false)
	, routes_adjustment (1, 1, 128, 1, 4, 0)
	, add_spin (routes_adjustment, 0, 0)
	, name_edited_by_user (false)
{
	set_name ("AddRouteDialog");
	name_template_entry.set_name ("AddRouteDialogNameTemplateEntry");
	channel_combo.set_name ("ChannelCountSelector");

	if (builtin_types.empty ()) {
		builtin_types.push_back (std::make_pair (
			_ ("Audio Tracks"),
			_ ("Use the settings, below, to create 1 or more new Audio tracks.\n\nYou may select:\n* The "
			   "number of tracks to add\n* A name for the new tracks\n* Mono or stereo")));
		builtin_types.push_back (
			std::make_pair (_ ("Audio Busses"), _ ("Audio Busses are used for sub-mixing. They do not "
							       "record audio; they sum the tracks sent to "
							       "them.")));
	}

	trk_template_model = Gtk::TreeStore::create (track_template_columns);
	trk_template_chooser.set_model (trk_template_model);
	trk_template_chooser.append_column (_ ("Template/Type"), track_template_columns.name);
	trk_template_chooser.append_column (_ ("Modified With"), track_template_columns.modified_with);
	trk_template_chooser.set_headers_visible (true);
	trk_template_chooser.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	trk_template_chooser.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &AddRouteDialog::trk_template_row_selected));
	trk_template_chooser.signal_row_activated ().connect (
		sigc::hide (sigc::hide (sigc::bind (sigc::mem_fun (*this, &AddRouteDialog::response), AddAndClose))));
	trk_template_desc.set_editable (false);
	trk_template_desc.set_wrap_mode (Gtk::WRAP_WORD);
	trk_template_desc.set_size_request (300, 120);

	insert_at_combo.append_text (_ ("First"));
	insert_at_combo.append_text (_ ("Before Selection"));
	insert_at_combo.append_text (_ ("After Selection"));
	insert_at_combo.append_text (_ ("Last"));
	insert_at_combo.set_active (3);

	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
	sw->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	sw->add (trk_template_chooser);
	sw->set_size_request (200, -1);

	Gtk::Frame* desc_frame = Gtk::manage (new Gtk::Frame);
	desc_frame->set_name ("TextHighlightFrame");
	desc_frame->add (trk_template_desc);

	Gtk::Table* table = Gtk::manage (new Gtk::Table (4, 4));
	table->set_row_spacings (6);
	table->set_col_spacings (6);
	auto label = [] (const char* t) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (t));
		l->set_alignment (1.0, 0.5);
		return l;
	};
	table->attach (*label (_ ("Add:")), 0, 1, 0, 1, Gtk::FILL, Gtk::SHRINK);
	table->attach (add_spin, 1, 2, 0, 1, Gtk::FILL, Gtk::SHRINK);
	table->attach (*label (_ ("Name:")), 2, 3, 0, 1, Gtk::FILL, Gtk::SHRINK);
	table->attach (name_template_entry, 3, 4, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	table->attach (*label (_ ("Configuration:")), 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
	table->attach (channel_combo, 1, 2, 1, 2, Gtk::FILL, Gtk::SHRINK);
	table->attach (*label (_ ("Position:")), 2, 3, 1, 2, Gtk::FILL, Gtk::SHRINK);
	table->attach (insert_at_combo, 3, 4, 1, 2, Gtk::FILL, Gtk::SHRINK);

	Gtk::VBox* right = Gtk::manage (new Gtk::VBox);
	right->set_spacing (6);
	right->pack_start (*desc_frame, true, true);
	right->pack_start (*table, false, false);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->set_spacing (6);
	hbox->pack_start (*sw, false, false);
	hbox->pack_start (*right, true, true);
	get_vbox ()->pack_start (*hbox, true, true);
	get_vbox ()->show_all ();

	add_button (_ ("Add selected items (and leave dialog open)"), Add);
	add_button (_ ("Add and Close"), AddAndClose);
	set_response_sensitive (AddAndClose, true);
	set_default_response (AddAndClose);

	name_template_entry.signal_insert_text ().connect (
		sigc::mem_fun (*this, &AddRouteDialog::name_template_entry_insertion), false);
	name_template_entry.signal_delete_text ().connect (
		sigc::mem_fun (*this, &AddRouteDialog::name_template_entry_deletion), false);
	name_template_entry.signal_activate ().connect (
		sigc::bind (sigc::mem_fun (*this, &AddRouteDialog::response), AddAndClose));
	add_spin.signal_activate ().connect (
		sigc::bind (sigc::mem_fun (*this, &AddRouteDialog::response), AddAndClose));

	refill_channel_setups ();
}

void
AddRouteDialog::on_show ()
{
	refill_channel_setups ();
	SorrelDialog::on_show ();
}

void
AddRouteDialog::on_response (int r)
{
	/* "Add" keeps the dialog up for the next batch */
	if (r == Add) {
		Gtk::Dialog::on_response (r);
		return;
	}
	SorrelDialog::on_response (r);
}

void
AddRouteDialog::refill_channel_setups ()
{
	Gtk::TreeModel::iterator sel = trk_template_chooser.get_selection ()->get_selected ();
	const std::string was = sel ? std::string ((*sel)[track_template_columns.name]) : std::string ();

	channel_setups.clear ();
	channel_setups.push_back (ChannelSetup { _ ("Mono"), "", 1 });
	channel_setups.push_back (ChannelSetup { _ ("Stereo"), "", 2 });
	const std::string active = channel_combo.get_active_text ();
	channel_combo.clear_items ();
	for (ChannelSetup const& c : channel_setups) {
		channel_combo.append_text (c.name);
	}
	channel_combo.set_active_text (active.empty () ? _ ("Mono") : active);

	trk_template_model->clear ();
	Gtk::TreeModel::iterator pick;
	for (auto const& t : builtin_types) {
		Gtk::TreeModel::Row row = *(trk_template_model->append ());
		row[track_template_columns.name] = t.first;
		row[track_template_columns.path] = "";
		row[track_template_columns.description] = t.second;
		row[track_template_columns.modified_with] = "";
		if (t.first == was || (!pick && was.empty ())) {
			pick = row;
		}
	}
	/* the user's track and bus templates after the built-in kinds */
	std::vector<SORREL::TemplateInfo> templates;
	SORREL::find_route_templates (templates);
	for (SORREL::TemplateInfo const& t : templates) {
		Gtk::TreeModel::Row row = *(trk_template_model->append ());
		row[track_template_columns.name] = t.name;
		row[track_template_columns.path] = t.path;
		row[track_template_columns.description] = t.description;
		row[track_template_columns.modified_with] = t.modified_with;
		if (t.name == was) {
			pick = row;
		}
	}
	if (pick) {
		trk_template_chooser.get_selection ()->select (pick);
	}
}

void
AddRouteDialog::trk_template_row_selected ()
{
	Gtk::TreeModel::iterator sel = trk_template_chooser.get_selection ()->get_selected ();
	if (!sel) {
		return;
	}
	const std::string desc = (*sel)[track_template_columns.description];
	trk_template_desc.get_buffer ()->set_text (desc);
	const std::string path = (*sel)[track_template_columns.path];
	if (path.empty ()) {
		track_type_chosen ();
		return;
	}
	/* a template brings its own channels; the name is its own unless typed */
	channel_combo.set_sensitive (false);
	if (!name_edited_by_user) {
		const std::string name = (*sel)[track_template_columns.name];
		name_template_entry.set_text (name);
		name_edited_by_user = false;
	}
}

void
AddRouteDialog::track_type_chosen ()
{
	channel_combo.set_sensitive (true);
	maybe_update_name_template_entry ();
}

void
AddRouteDialog::maybe_update_name_template_entry ()
{
	if (name_edited_by_user) {
		return;
	}
	switch (type_wanted ()) {
	case AudioBus:
		name_template_entry.set_text (_ ("Bus"));
		break;
	default:
		name_template_entry.set_text (_ ("Audio"));
		break;
	}
	/* the text set here is a default, not the user's choice */
	name_edited_by_user = false;
}

void
AddRouteDialog::name_template_entry_insertion (Glib::ustring const&, int*)
{
	name_edited_by_user = !name_template_is_default ();
}

void
AddRouteDialog::name_template_entry_deletion (int, int)
{
	name_edited_by_user = !name_template_is_default ();
}

AddRouteDialog::TypeWanted
AddRouteDialog::type_wanted ()
{
	Gtk::TreeModel::iterator sel = trk_template_chooser.get_selection ()->get_selected ();
	if (!sel) {
		return AudioTrack;
	}
	const std::string n = (*sel)[track_template_columns.name];
	if (n == _ ("Audio Busses")) {
		return AudioBus;
	}
	return AudioTrack;
}

int
AddRouteDialog::count ()
{
	return (int) floor (routes_adjustment.get_value ());
}

std::string
AddRouteDialog::name_template () const
{
	return name_template_entry.get_text ();
}

bool
AddRouteDialog::name_template_is_default () const
{
	const std::string n = name_template_entry.get_text ();
	for (const char* d : { _ ("Audio"), _ ("MIDI"), _ ("Audio+MIDI"), _ ("Bus"), _ ("Foldback") }) {
		if (n == d) {
			return true;
		}
	}
	return false;
}

uint32_t
AddRouteDialog::channel_count ()
{
	const std::string active = channel_combo.get_active_text ();
	for (ChannelSetup const& c : channel_setups) {
		if (c.name == active) {
			return c.channels;
		}
	}
	return 0;
}

SORREL::ChanCount
AddRouteDialog::channels ()
{
	SORREL::ChanCount c;
	c.set (SORREL::DataType::AUDIO, channel_count ());
	return c;
}

RouteDialogs::InsertAt
AddRouteDialog::insert_at ()
{
	const std::string t = insert_at_combo.get_active_text ();
	if (t == _ ("First")) {
		return RouteDialogs::First;
	}
	if (t == _ ("After Selection")) {
		return RouteDialogs::AfterSelection;
	}
	if (t == _ ("Before Selection")) {
		return RouteDialogs::BeforeSelection;
	}
	return RouteDialogs::Last;
}

std::string
AddRouteDialog::get_template_path ()
{
	Gtk::TreeModel::iterator sel = trk_template_chooser.get_selection ()->get_selected ();
	if (!sel) {
		return std::string ();
	}
	return (*sel)[track_template_columns.path];
}
