/* InstrumentSelector: a drop-down of the instrument plug-ins the engine's
 * plug-in manager knows, headed by "-none-", with a preferred synth
 * chosen when one is installed. It follows the manager's plug-in list:
 * each change rebuilds the rows and keeps the choice where its row is
 * still there.
 *
 * GUI thread only (the list-change notice is delivered there). */
#pragma once

#include <memory>
#include <string>

#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>

#include <kiln/signals.h>

namespace SORREL {
struct PluginInfo;
}

class InstrumentSelector : public Gtk::ComboBox
{
public:
	InstrumentSelector ();
	~InstrumentSelector ();

	/* the active row's plug-in; empty for "-none-" and no active row */
	std::shared_ptr<SORREL::PluginInfo> selected_instrument ();
	void refill ();

	/* the preferred synths, by unique id */
	static const char* const gmsynth_uri;
	static const char* const fallback_synth_uri;

private:
	struct InstrumentListColumns : public Gtk::TreeModel::ColumnRecord {
		InstrumentListColumns ()
		{
			add (name);
			add (info_ptr);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::shared_ptr<SORREL::PluginInfo>> info_ptr;
	};

	void build_instrument_list ();

	Glib::RefPtr<Gtk::ListStore> _instrument_list;
	InstrumentListColumns _instrument_list_columns;
	int _reasonable_synth_id;
	int _gmsynth_id;
	Kiln::ScopedConnection _update_connection;
};
