/* AddRouteDialog: the dialog that collects what tracks, busses, VCA
 * masters and foldback busses to add to the session; it creates nothing
 * itself (the application object reads its choices after a response).
 * One instance, built on first use by the "add-routes" window proxy and
 * kept; shown and hidden, never rebuilt.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "sorrel/chan_count.h"
#include "sorrel/presentation_info.h"
#include "sorrel/session.h"
#include "sorrel/types.h"

#include "config/sorrel_dialog.h"
#include "session_dialogs/instrument_selector.h"

namespace SORREL {
class RouteGroup;
struct PluginInfo;
} // namespace SORREL

class RouteGroupDialog;

namespace RouteDialogs {
enum InsertAt {
	BeforeSelection = 0,
	AfterSelection = 1,
	First = 2,
	Last = 3,
};

/* where new routes go in the engine's order, from the editor's track
 * selection */
SORREL::PresentationInfo::order_t translate_order (InsertAt);
} // namespace RouteDialogs

class AddRouteDialog : public SorrelDialog
{
public:
	AddRouteDialog ();
	~AddRouteDialog ();

	enum ResponseId {
		Add = 0,
		AddAndClose = 1,
	};
	enum TypeWanted {
		AudioTrack = 0,
		MidiTrack = 1,
		MixedTrack = 2,
		AudioBus = 3,
		MidiBus = 4,
		VCAMaster = 5,
		FoldbackBus = 6,
	};

	TypeWanted type_wanted ();
	int count ();
	std::string name_template () const;
	bool name_template_is_default () const;
	uint32_t channel_count ();
	SORREL::ChanCount channels ();
	SORREL::TrackMode mode ();
	RouteDialogs::InsertAt insert_at ();
	SORREL::RouteGroup* route_group ();
	bool use_strict_io ();
	std::shared_ptr<SORREL::PluginInfo> requested_instrument ();
	std::string get_template_path ();

	/* the application object clears it after an "Add" */
	void reset_name_edited () { name_edited_by_user = false; }

	struct ChannelSetup {
		std::string name;
		uint32_t channels;
	};

	/* for tests: the list and the fields */
	Gtk::TreeView& template_list () { return trk_template_chooser; }
	Gtk::SpinButton& count_field () { return add_spin; }
	Gtk::Entry& name_entry () { return name_template_entry; }
	Gtk::ComboBoxText& channel_selector () { return channel_combo; }
	Gtk::ComboBoxText& position_selector () { return insert_at_combo; }
	Gtk::ComboBoxText& group_selector () { return route_group_combo; }
	Gtk::ComboBoxText& pin_mode_selector () { return strict_io_combo; }
	InstrumentSelector& instrument_selector () { return instrument_combo; }
	/* selects the list row of that name; false when there is none */
	bool select_row (std::string const& name);

protected:
	void on_show ();
	void on_response (int);

private:
	struct TrackTemplateColumns : public Gtk::TreeModel::ColumnRecord {
		TrackTemplateColumns ()
		{
			add (name);
			add (path);
			add (description);
			add (modified_with);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<std::string> description;
		Gtk::TreeModelColumn<std::string> modified_with;
	};

	Gtk::Entry name_template_entry;
	Gtk::Adjustment routes_adjustment;
	Gtk::SpinButton add_spin;
	Gtk::ComboBoxText channel_combo;
	Gtk::Label channel_label;
	Gtk::Label configuration_label;
	Gtk::Label add_label;
	Gtk::Label name_label;
	Gtk::Label group_label;
	Gtk::Label insert_label;
	Gtk::Label strict_io_label;
	Gtk::Label mode_label;
	Gtk::Label instrument_label;
	Gtk::ComboBoxText mode_combo;
	Gtk::ComboBoxText route_group_combo;
	InstrumentSelector instrument_combo;
	Gtk::ComboBoxText insert_at_combo;
	Gtk::ComboBoxText strict_io_combo;
	TrackTemplateColumns track_template_columns;
	Glib::RefPtr<Gtk::TreeStore> trk_template_model;
	Gtk::TreeView trk_template_chooser;
	Gtk::TextView trk_template_desc;
	std::vector<ChannelSetup> channel_setups;
	bool name_edited_by_user;

	static std::vector<std::pair<std::string, std::string>> builtin_types;
	static std::vector<std::string> channel_combo_strings;

	void refill_channel_setups ();
	void trk_template_row_selected ();
	/* a factory route-setup script's row: its parameters decide the fields */
	void script_row_selected (std::string const& script_path);
	void track_type_chosen ();
	void maybe_update_name_template_entry ();
	void name_template_entry_insertion (Glib::ustring const&, int*);
	void name_template_entry_deletion (int, int);
	void channel_combo_changed ();
	void refill_track_modes ();
	void refill_route_groups ();
	void add_route_group (SORREL::RouteGroup*);
	void group_changed ();
	void new_group_dialog_finished (int, RouteGroupDialog*);
	bool route_separator (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::iterator const&);
	bool channel_separator (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::iterator const&);
	void set_sensitivity (bool channels, bool mode, bool instrument, bool group, bool pins, bool position);
};
