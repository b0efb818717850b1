/* AddRouteDialog: the dialog that collects what tracks, busses and VCA
 * masters to add to the session; it creates nothing itself. One instance,
 * built on first use by the "add-routes" window proxy and kept.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "sorrel/chan_count.h"
#include "sorrel/types.h"

#include "config/sorrel_dialog.h"

namespace RouteDialogs {
enum InsertAt {
	BeforeSelection = 0,
	AfterSelection = 1,
	First = 2,
	Last = 3,
};
}

class AddRouteDialog : public SorrelDialog
{
public:
	AddRouteDialog ();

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
	RouteDialogs::InsertAt insert_at ();
	std::string get_template_path ();

	struct ChannelSetup {
		std::string name;
		std::string template_path;
		uint32_t channels;
	};

	/* for tests: the kinds' list and the fields */
	Gtk::TreeView& template_list () { return trk_template_chooser; }
	Gtk::SpinButton& count_field () { return add_spin; }
	Gtk::Entry& name_entry () { return name_template_entry; }
	Gtk::ComboBoxText& channel_selector () { return channel_combo; }
	Gtk::ComboBoxText& position_selector () { return insert_at_combo; }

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
	Gtk::ComboBoxText insert_at_combo;
	TrackTemplateColumns track_template_columns;
	Glib::RefPtr<Gtk::TreeStore> trk_template_model;
	Gtk::TreeView trk_template_chooser;
	Gtk::TextView trk_template_desc;
	std::vector<ChannelSetup> channel_setups;
	bool name_edited_by_user;

	static std::vector<std::pair<std::string, std::string> > builtin_types;

	void refill_channel_setups ();
	void trk_template_row_selected ();
	void track_type_chosen ();
	void maybe_update_name_template_entry ();
	void name_template_entry_insertion (Glib::ustring const&, int*);
	void name_template_entry_deletion (int, int);
};
