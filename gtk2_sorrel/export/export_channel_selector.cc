/*
 * Two widgets let the user choose what an export reads, and both write the choice into the
 * ExportProfileManager's channel configurations and then emit ProfileChanged. The port grid edits
 * a single configuration: a tick or a combo choice changes the row's model cells, update_config
 * rebuilds the configuration's channels from those cells, and GridChanged passes the news on. The
 * track list instead throws away the manager's configurations on a change and makes one for each
 * ticked route that yields channels. In both, the tree model holds the working state, so handlers
 * must change the model first and call update_config last.
 */
#include "export/export_channel_selector.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/separatormenuitem.h>

#include "kiln/compose.h"
#include "sorrel/audio_track.h"
#include "sorrel/core_selection.h"
#include "sorrel/export_channel.h"
#include "sorrel/io.h"
#include "sorrel/mute_control.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include "config/i18n.h"

using namespace SORREL;

ExportChannelSelector::ExportChannelSelector (Session* s, ExportProfileManagerPtr manager)
	: Gtk::HBox (false, 0)
	, SessionHandlePtr (s)
	, profile_manager (manager)
{
}

ExportChannelSelector::~ExportChannelSelector () {}

/* ---- the port grid ---- */

void
PortExportChannelSelector::RouteCols::add_channels (uint32_t n)
{
	// The columns for the port and the label of each channel must be in the record before a
	// ListStore is created from it, because a store's column types are fixed at creation.
	while (n--) {
		_channels.emplace_back ();
		add (_channels.back ().port);
		add (_channels.back ().label);
		++_n_channels;
	}
}

// Channel numbers count from 1, like the column titles: with 4 channels, 1 to 4 are valid, while 0
// and 5 print a message and give null. Callers test for null where the number may pass the limit.
PortExportChannelSelector::RouteCols::Channel*
PortExportChannelSelector::RouteCols::get_channel (uint32_t n)
{
	if (n == 0 || n > _n_channels) {
		std::cout << "Invalid channel count for get_channel!" << std::endl;
		return nullptr;
	}
	auto i = _channels.begin ();
	std::advance (i, n - 1);
	return &*i;
}

PortExportChannelSelector::PortExportChannelSelector (Session* s, ExportProfileManagerPtr manager)
	: ExportChannelSelector (s, manager)
	, channels_label (_ ("Channels:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, split_toggle (_ ("Split to mono files"), false)
	, route_align (0.5, 0.5, 1.0, 1.0)
	, route_view (channel_limit)
{
	channels_hbox.pack_start (channels_label, false, false, 0);
	channels_hbox.pack_end (count_spin, false, false, 0);
	channels_vbox.pack_start (channels_hbox, false, false, 0);
	channels_vbox.pack_start (split_toggle, false, false, 6);

	route_align.add (route_scroller);
	route_align.set_padding (0, 0, 12, 0);
	route_scroller.add (route_view);
	route_scroller.set_size_request (-1, 130);
	route_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);

	pack_start (channels_vbox, false, false, 0);
	pack_start (route_align, true, true, 0);

	/* before the handlers, so that setting them triggers nothing */
	count_spin.set_digits (0);
	count_spin.set_increments (1, 2);
	count_spin.set_range (1, channel_limit);
	count_spin.set_value (2);

	count_spin.signal_value_changed ().connect (
		sigc::mem_fun (*this, &PortExportChannelSelector::update_channel_count));
	split_toggle.signal_toggled ().connect (sigc::mem_fun (*this, &PortExportChannelSelector::update_split_state));
	route_view.GridChanged.connect ([this] () { ProfileChanged (); });

	// Runs after the handlers are connected, so a count or split state that differs from the
	// widgets' present one also goes through them. config_state is set before either widget is
	// touched, which update_split_state relies on.
	sync_with_manager ();
	show_all_children ();
}

// Loads the manager's first channel configuration into the widgets; any further ones are not shown
// here. The manager must hold at least one, otherwise this throws.
void
PortExportChannelSelector::sync_with_manager ()
{
	ExportProfileManager::ChannelConfigStateList const& states = profile_manager->get_channel_configs ();
	if (states.empty ()) {
		throw std::runtime_error ("Programming error: Uninitialized list in ExportProfileManager");
	}
	config_state = states.front ();

	split_toggle.set_active (config_state->config->get_split ());
	count_spin.set_value (config_state->config->get_n_chans ());

	/* detached first, so that the same configuration is shown afresh */
	route_view.set_config (ExportChannelConfigPtr ());
	// The grid has no configuration at this point, so the update_config reached through
	// set_channel_count returns at once. Were one still attached, the freshly emptied rows would
	// be written over its channels before they could be shown.
	fill_route_list ();
	route_view.set_config (config_state->config);
}

// Rebuilds the rows from the session. With a master bus its output is the only row; without one,
// each mixer route except the monitor gets a row, in sorted order. New rows start unticked, so
// set_config has to follow to show a configuration.
void
PortExportChannelSelector::fill_route_list ()
{
	route_view.clear_routes ();
	RouteList routes = _session->routes ().get_routelist (false, PresentationInfo::MixerRoutes);

	boost::shared_ptr<Route> master = _session->routes ().master_out ();
	if (master) {
		route_view.add_route (master->output ());
	}

	routes.sort (Stripable::Sorter (false));

	/* the master bus's outputs are the mix; without one, every route's */
	if (!master) {
		for (boost::shared_ptr<Route> const& r : routes) {
			if (r->is_master () || r->is_monitor ()) {
				continue;
			}
			route_view.add_route (r->output ());
		}
	}

	// The spin button emits nothing when it is set to the value it already has, for instance a
	// configuration of 2 channels against the initial 2. This call makes the grid's columns match
	// the count in that case too.
	route_view.set_channel_count ((uint32_t) count_spin.get_value ());
	ProfileChanged ();
}

void
PortExportChannelSelector::update_channel_count ()
{
	route_view.set_channel_count ((uint32_t) count_spin.get_value ());
	// Needed while the grid has no configuration, since update_config then returns before it emits
	// GridChanged. With one attached, listeners hear of the change twice.
	ProfileChanged ();
}

void
PortExportChannelSelector::update_split_state ()
{
	if (config_state) {
		config_state->config->set_split (split_toggle.get_active ());
	}
	ProfileChanged ();
}

PortExportChannelSelector::ChannelTreeView::ChannelTreeView (uint32_t max_channels)
{
	// All the channels the grid can ever show get their model columns here, before the store
	// exists. set_channel_count later adds and removes only view columns.
	route_cols.add_channels (max_channels);
	route_store = Gtk::ListStore::create (route_cols);
	set_model (route_store);

	append_column_editable (_ ("Export"), route_cols.export_flag);
	Gtk::CellRendererToggle* toggle = dynamic_cast<Gtk::CellRendererToggle*> (get_column_cell_renderer (0));
	toggle->property_xalign () = 0.0;
	toggle->property_yalign () = 0.5;

	Gtk::CellRendererText* text = Gtk::manage (new Gtk::CellRendererText);
	text->property_editable () = false;
	text->property_xalign () = 0.0;
	text->property_yalign () = 0.5;
	Gtk::TreeViewColumn* name = Gtk::manage (new Gtk::TreeViewColumn (_ ("Bus or Track")));
	name->pack_start (*text, true);
	name->add_attribute (text->property_text (), route_cols.route_name);
	name->set_expand (true);
	append_column (*name);

	// The editable column's own handler was connected first and has already stored the new tick in
	// the model, so update_toggle_selection reads the state after the click.
	toggle->signal_toggled ().connect (
		sigc::mem_fun (*this, &PortExportChannelSelector::ChannelTreeView::update_toggle_selection));

	// Export and the name make 2 columns, so channel k is the view column at index k + 1.
	// set_channel_count uses this offset to find the column to remove.
	fixed_columns = get_columns ().size ();
}

// Shows a configuration by ticking the rows that own its ports and filling their cells. It only
// adds ticks and never writes back to the configuration, so the rows must be fresh, as
// fill_route_list leaves them. Passing the configuration already shown does nothing, and passing
// null detaches the grid but leaves its cells as they are.
void
PortExportChannelSelector::ChannelTreeView::set_config (ExportChannelConfigPtr c)
{
	if (c == edited_config) {
		return;
	}
	edited_config = c;
	if (!c) {
		return;
	}

	ExportChannelConfiguration::ChannelList const chans = c->get_channels ();
	uint32_t k = 0;
	for (ExportChannelPtr const& chan : chans) {
		++k;
		PortExportChannel const* pec = dynamic_cast<PortExportChannel const*> (chan.get ());
		RouteCols::Channel* cell = route_cols.get_channel (k);
		if (!pec || !cell) {
			continue;
		}
		for (Gtk::TreeModel::Row row : route_store->children ()) {
			PortExportChannel::PortSet route_ports;
			std::map<boost::shared_ptr<AudioPort>, Glib::ustring> labels;
			Glib::RefPtr<Gtk::ListStore> choices = row[route_cols.port_choices];
			for (Gtk::TreeModel::Row const& choice : choices->children ()) {
				boost::weak_ptr<AudioPort> p = choice[route_cols.port_cols.choice_port];
				route_ports.insert (p);
				// The "(none)" choice holds an empty pointer, so it enters the set and the map
				// under null. The test of sp below keeps a port that no longer exists from being
				// taken as a match.
				labels[p.lock ()] = choice[route_cols.port_cols.choice_label];
			}
			std::vector<boost::shared_ptr<AudioPort>> common;
			for (boost::weak_ptr<AudioPort> const& p : pec->get_ports ()) {
				boost::shared_ptr<AudioPort> sp = p.lock ();
				if (sp && route_ports.count (p)) {
					common.push_back (sp);
				}
			}
			if (common.empty ()) {
				continue;
			}
			if (!row[route_cols.export_flag]) {
				row[route_cols.export_flag] = true;
				// The row's first match may come at a later channel. If it comes at channel 3,
				// channels 1 and 2 were passed over while the row was unticked and had blank
				// labels, so they are given "(none)" now.
				for (uint32_t before = 1; before < k; ++before) {
					RouteCols::Channel* b = route_cols.get_channel (before);
					row[b->label] = "(none)";
					row[b->port] = boost::weak_ptr<AudioPort> ();
				}
			}
			// A cell holds one port, so when the channel has several ports of this row, the first
			// in the order of get_ports is shown.
			row[cell->port] = boost::weak_ptr<AudioPort> (common.front ());
			row[cell->label] = labels[common.front ()];
		}
	}
}

// Rebuilds all channels of the configuration from the cells. A channel gathers its column's ports
// from every ticked row: two rows with Out-1 under column 1 give channel 1 two ports.
void
PortExportChannelSelector::ChannelTreeView::update_config ()
{
	if (!edited_config) {
		return;
	}
	edited_config->clear_channels ();
	for (uint32_t k = 1; k <= shown_channels; ++k) {
		RouteCols::Channel* cell = route_cols.get_channel (k);
		boost::shared_ptr<PortExportChannel> chan (new PortExportChannel);
		for (Gtk::TreeModel::Row const& row : route_store->children ()) {
			// The tick has to be tested as well as the port, because unticking a row blanks its
			// labels but leaves its ports in the cells.
			if (!row[route_cols.export_flag] || !cell) {
				continue;
			}
			boost::weak_ptr<AudioPort> p = row[cell->port];
			if (p.lock ()) {
				chan->add_port (p);
			}
		}
		// A channel without ports is registered too, so the configuration keeps as many channels
		// as there are columns and later channels keep their numbers.
		edited_config->register_channel (chan);
	}
	GridChanged ();
}

// Adds or removes columns at the right until count are shown, then rewrites the configuration.
// Going from 2 to 4 adds channels 3 and 4. Past the limit given to the constructor, get_channel
// returns null and the count stays at the last column that could be added.
void
PortExportChannelSelector::ChannelTreeView::set_channel_count (uint32_t count)
{
	int diff = (int) count - (int) shown_channels;
	while (diff > 0) {
		const uint32_t k = ++shown_channels;
		RouteCols::Channel* cell = route_cols.get_channel (k);
		if (!cell) {
			--shown_channels;
			break;
		}
		Gtk::CellRendererCombo* combo = Gtk::manage (new Gtk::CellRendererCombo);
		combo->property_text_column () = 1; /* choice_label */
		combo->property_has_entry () = false;
		Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn (std::to_string (k)));
		col->pack_start (*combo, true);
		col->add_attribute (combo->property_text (), cell->label);
		// Each row carries its own list of choices, so the combo offers only that route's ports.
		// The next attribute lets it be edited only while the row is ticked.
		col->add_attribute (combo->property_model (), route_cols.port_choices);
		col->add_attribute (combo->property_editable (), route_cols.export_flag);
		combo->signal_edited ().connect (sigc::bind (
			sigc::mem_fun (*this, &PortExportChannelSelector::ChannelTreeView::update_selection_text), k));
		append_column (*col);

		// The model keeps the cells of removed columns, so a column that comes back would
		// otherwise bring its old ports with it.
		for (Gtk::TreeModel::Row row : route_store->children ()) {
			row[cell->label] = row[route_cols.export_flag] ? "(none)" : "";
			row[cell->port] = boost::weak_ptr<AudioPort> ();
		}
		col->set_min_width (80);
		--diff;
	}
	while (diff < 0) {
		--shown_channels;
		// The count is already lowered, so it serves as a zero-based index. From 4 channels to 3
		// this asks for column 3 + 2 = 5, the one titled 4.
		if (Gtk::TreeViewColumn* col = get_column (shown_channels + fixed_columns)) {
			remove_column (*col);
		}
		++diff;
	}
	update_config ();
}

void
PortExportChannelSelector::ChannelTreeView::add_route (boost::shared_ptr<IO> io)
{
	if (!io) {
		return;
	}
	Gtk::TreeModel::Row row = *route_store->append ();
	row[route_cols.export_flag] = false;
	row[route_cols.route_name] = io->name ();

	Glib::RefPtr<Gtk::ListStore> choices = Gtk::ListStore::create (route_cols.port_cols);
	row[route_cols.port_choices] = choices;
	for (uint32_t i = 0; i < io->n_ports ().n_audio (); ++i) {
		Gtk::TreeModel::Row c = *choices->append ();
		c[route_cols.port_cols.choice_port] = boost::weak_ptr<AudioPort> (io->audio (i));
		c[route_cols.port_cols.choice_label] = "Out-" + std::to_string (i + 1);
	}
	// "(none)" must come after the ports, since update_toggle_selection takes the choice at
	// position k for channel k.
	Gtk::TreeModel::Row none = *choices->append ();
	none[route_cols.port_cols.choice_port] = boost::weak_ptr<AudioPort> ();
	none[route_cols.port_cols.choice_label] = "(none)";
}

// Ticking a row assigns its ports to the channels in order. With 2 ports and 4 channels the cells
// become Out-1, Out-2, the list's own "(none)", and for channel 4, past the end of the list, the
// "(none)" set beforehand.
void
PortExportChannelSelector::ChannelTreeView::update_toggle_selection (Glib::ustring const& path)
{
	Gtk::TreeModel::iterator it = route_store->get_iter (path);
	if (!it) {
		return;
	}
	Gtk::TreeModel::Row row = *it;
	const bool ticked = row[route_cols.export_flag];
	Glib::RefPtr<Gtk::ListStore> choices = row[route_cols.port_choices];
	for (uint32_t k = 1; k <= shown_channels; ++k) {
		RouteCols::Channel* cell = route_cols.get_channel (k);
		if (!ticked) {
			row[cell->label] = "";
			continue;
		}
		row[cell->label] = "(none)";
		row[cell->port] = boost::weak_ptr<AudioPort> ();
		uint32_t n = 0;
		for (Gtk::TreeModel::Row const& c : choices->children ()) {
			if (++n == k) {
				row[cell->label] = Glib::ustring (c[route_cols.port_cols.choice_label]);
				row[cell->port] = boost::weak_ptr<AudioPort> (c[route_cols.port_cols.choice_port]);
				break;
			}
		}
	}
	update_config ();
}

// The combo reports only the chosen text, so the port is found by its label. This needs labels to
// be unique within a row, which the numbering in add_route ensures; choosing "(none)" stores the
// empty pointer.
void
PortExportChannelSelector::ChannelTreeView::update_selection_text (Glib::ustring const& path, Glib::ustring const& text,
								   uint32_t channel)
{
	Gtk::TreeModel::iterator it = route_store->get_iter (path);
	RouteCols::Channel* cell = route_cols.get_channel (channel);
	if (!it || !cell) {
		return;
	}
	Gtk::TreeModel::Row row = *it;
	row[cell->label] = text;
	Glib::RefPtr<Gtk::ListStore> choices = row[route_cols.port_choices];
	for (Gtk::TreeModel::Row const& c : choices->children ()) {
		if (Glib::ustring (c[route_cols.port_cols.choice_label]) == text) {
			row[cell->port] = boost::weak_ptr<AudioPort> (c[route_cols.port_cols.choice_port]);
		}
	}
	update_config ();
}

/* ---- the tracks and busses of a stem export ---- */

TrackExportChannelSelector::TrackExportChannelSelector (Session* s, ExportProfileManagerPtr manager)
	: ExportChannelSelector (s, manager)
	, layout_box (false, 0)
	, choices_row (false, 8)
	, apply_processing_button (_ ("Apply track/bus processing"), false)
{
	track_store = Gtk::ListStore::create (track_cols);
	// The store keeps its rows in presentation order however fill_list adds them, and
	// update_config makes the configurations in that same order.
	track_store->set_sort_column (track_cols.presentation_order, Gtk::SORT_ASCENDING);

	pack_start (layout_box, true, true, 0);
	layout_box.pack_start (choices_row, false, false, 0);
	choices_row.pack_start (apply_processing_button, false, false, 0);
	choices_row.pack_start (selection_actions, false, false, 0);

	selection_actions.set_text (_ ("Selection Actions"));
	selection_actions.add_menu_elem (_ ("Select tracks"),
					 sigc::mem_fun (*this, &TrackExportChannelSelector::select_tracks));
	selection_actions.add_menu_elem (_ ("Select busses"),
					 sigc::mem_fun (*this, &TrackExportChannelSelector::select_busses));
	selection_actions.add_menu_elem (_ ("Deselect all"),
					 sigc::mem_fun (*this, &TrackExportChannelSelector::select_none));
	selection_actions.add_separator ();
	exclude_hidden_item.reset (new Gtk::CheckMenuItem (_ ("Exclude Hidden")));
	exclude_hidden_item->set_active (false);
	selection_actions.menu ().append (*exclude_hidden_item);
	exclude_muted_item.reset (new Gtk::CheckMenuItem (_ ("Exclude Muted")));
	exclude_muted_item->set_active (true);
	selection_actions.menu ().append (*exclude_muted_item);
	selection_actions.menu ().show_all ();

	layout_box.pack_start (track_scroll, true, true, 0);
	track_scroll.add (track_tree);
	track_scroll.set_size_request (-1, 130);
	track_scroll.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);

	track_tree.set_model (track_store);
	track_tree.set_headers_visible (true);
	track_tree.append_column_editable (_ ("Export"), track_cols.export_flag);
	Gtk::CellRendererToggle* toggle =
		dynamic_cast<Gtk::CellRendererToggle*> (track_tree.get_column_cell_renderer (0));
	toggle->property_xalign () = 0.0;
	toggle->property_yalign () = 0.5;
	toggle->signal_toggled ().connect ([this] (Glib::ustring const&) { update_config (); });

	Gtk::CellRendererText* text = Gtk::manage (new Gtk::CellRendererText);
	text->property_editable () = false;
	text->property_xalign () = 0.0;
	text->property_yalign () = 0.5;
	Gtk::TreeViewColumn* name = Gtk::manage (new Gtk::TreeViewColumn (_ ("Track name")));
	name->pack_start (*text, false);
	name->add_attribute (text->property_text (), track_cols.route_name);
	track_tree.append_column (*name);

	apply_processing_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &TrackExportChannelSelector::track_outputs_selected));

	fill_list ();
	show_all_children ();
}

TrackExportChannelSelector::~TrackExportChannelSelector ()
{
	/* out of the menu before they go */
	selection_actions.menu ().remove (*exclude_hidden_item);
	selection_actions.menu ().remove (*exclude_muted_item);
}

// The direction is the reverse of the port grid's: the ticks here replace what the manager holds,
// and nothing is read back from it.
void
TrackExportChannelSelector::sync_with_manager ()
{
	update_config ();
}

// Lists the active busses, without master and monitor, then the active audio tracks. A Track that
// is not an AudioTrack appears in neither pass. Rows start ticked where the route is selected in
// the session, but the manager learns of these ticks only at the next update_config.
void
TrackExportChannelSelector::fill_list ()
{
	track_store->clear ();
	RouteList const routes = _session->routes ().get_routelist (false, PresentationInfo::MixerRoutes);
	CoreSelection const& selection = _session->selection ();

	for (boost::shared_ptr<Route> const& r : routes) {
		if (boost::dynamic_pointer_cast<Track> (r)) {
			continue;
		}
		if (r->is_master () || r->is_monitor () || !r->active ()) {
			continue;
		}
		add_track (r, selection.selected (r));
	}
	for (boost::shared_ptr<Route> const& r : routes) {
		if (boost::dynamic_pointer_cast<AudioTrack> (r) && r->active ()) {
			add_track (r, selection.selected (r));
		}
	}
}

void
TrackExportChannelSelector::add_track (boost::shared_ptr<Route> r, bool ticked)
{
	Gtk::TreeModel::Row row = *track_store->append ();
	row[track_cols.export_flag] = ticked;
	row[track_cols.route_name] = r->name ();
	row[track_cols.route] = r;
	row[track_cols.presentation_order] = r->presentation_info ().order ();
}

// Ticks the tracks, or with false the busses, that pass the two exclude options. It never unticks,
// so choosing tracks and then busses leaves both ticked, and a muted row ticked earlier stays so.
void
TrackExportChannelSelector::select_where (bool tracks)
{
	for (Gtk::TreeModel::Row row : track_store->children ()) {
		boost::shared_ptr<Route> r = row[track_cols.route];
		if (!r || bool (boost::dynamic_pointer_cast<Track> (r)) != tracks) {
			continue;
		}
		if (exclude_muted_item->get_active () && r->mute_control () && r->mute_control ()->muted ()) {
			continue;
		}
		if (exclude_hidden_item->get_active () && r->presentation_info ().hidden ()) {
			continue;
		}
		row[track_cols.export_flag] = true;
	}
	update_config ();
}

void
TrackExportChannelSelector::select_tracks ()
{
	select_where (true);
}

void
TrackExportChannelSelector::select_busses ()
{
	select_where (false);
}

void
TrackExportChannelSelector::select_none ()
{
	for (Gtk::TreeModel::Row row : track_store->children ()) {
		row[track_cols.export_flag] = false;
	}
	update_config ();
}

void
TrackExportChannelSelector::track_outputs_selected ()
{
	update_config ();
}

// Replaces all of the manager's channel configurations with one per ticked route, so a stereo
// route gives one configuration of two channels, not two configurations. With nothing ticked the
// manager's list is left empty.
void
TrackExportChannelSelector::update_config ()
{
	profile_manager->get_channel_configs ().clear ();

	for (Gtk::TreeModel::Row const& row : track_store->children ()) {
		if (!row[track_cols.export_flag]) {
			continue;
		}
		boost::shared_ptr<Route> r = row[track_cols.route];
		if (!r) {
			continue;
		}
		ExportProfileManager::ChannelConfigStatePtr state;
		if (apply_processing_button.get_active ()) {
			boost::shared_ptr<IO> out = r->output ();
			const uint32_t n = out ? out->n_ports ().n_audio () : 0;
			for (uint32_t i = 0; i < n; ++i) {
				boost::shared_ptr<AudioPort> port = out->audio (i);
				if (!port) {
					continue;
				}
				boost::shared_ptr<PortExportChannel> chan (new PortExportChannel);
				chan->add_port (port);
				// The configuration is made only once a port is found, so a route without audio
				// outputs adds no empty one to the manager.
				if (!state) {
					state = profile_manager->add_channel_config ();
				}
				state->config->register_channel (chan);
			}
		} else {
			ExportChannelConfiguration::ChannelList chans;
			RouteExportChannel::create_from_route (chans, r);
			if (chans.empty ()) {
				continue;
			}
			state = profile_manager->add_channel_config ();
			for (ExportChannelPtr const& c : chans) {
				state->config->register_channel (c);
			}
		}
		if (!state) {
			continue;
		}
		// With the session option on, track number 3 called Bass gives "3-Bass". A route whose
		// number is 0 or less keeps its plain name.
		if (_session->config.get_track_name_number () && r->track_number () > 0) {
			state->config->set_name (string_compose ("%1-%2", r->track_number (), r->name ()));
		} else {
			state->config->set_name (r->name ());
		}
	}
	ProfileChanged ();
}
