/* TransportMastersWindow: the tool window that lists the transport sync
 * sources. Built on first use by the "transport-masters" window proxy.
 * TransportMastersWidget is its content, one table row per master of the
 * engine's TransportMasterManager: pick the one the session follows, watch
 * what each receives, connect its input, set its options, rename, add and
 * remove masters.
 *
 * GUI thread only; the manager's and masters' signals reach it through the
 * GUI event loop. */
#pragma once

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/table.h>

#include "kiln/signals.h"
#include "sorrel/session_handle.h"
#include "sorrel/transport_master.h"

#include "config/sorrel_dialog.h"
#include "config/sorrel_window.h"

class FloatingTextEntry;

class TransportMastersWidget : public Gtk::VBox, public SORREL::SessionHandlePtr
{
public:
	TransportMastersWidget ();
	~TransportMastersWidget ();

	void rebuild ();
	void clear ();
	void update (SORREL::samplepos_t);
	void update_usability ();
	void current_changed (boost::shared_ptr<SORREL::TransportMaster> old,
			      boost::shared_ptr<SORREL::TransportMaster> now);
	void add_master ();
	void set_transport_master (boost::shared_ptr<SORREL::TransportMaster>);

	class AddTransportMasterDialog : public SorrelDialog
	{
	public:
		AddTransportMasterDialog ();
		std::string get_name () const;
		SORREL::SyncSource get_type () const;

		Gtk::Label name_label;
		Gtk::Label type_label;
		Gtk::HBox name_hbox;
		Gtk::HBox type_hbox;
		Gtk::Entry name_entry;
		Gtk::ComboBoxText type_combo;
	};

	struct Row : public sigc::trackable, public Kiln::ScopedConnectionList {
		Row (TransportMastersWidget& parent);
		~Row ();

		void update (SORREL::Session*, SORREL::samplepos_t now);
		void prop_change (Kiln::PropertyChange);
		void populate_port_combo ();
		Glib::RefPtr<Gtk::ListStore> build_port_list (std::vector<std::string> const& ports);
		void build_request_options ();

		void use_button_toggled ();
		void collect_button_toggled ();
		void sync_button_toggled ();
		void fr2997_button_toggled ();
		void port_choice_changed ();
		bool request_option_press (GdkEventButton*);
		bool name_press (GdkEventButton*);
		void name_edited (std::string text, int direction);
		void remove_clicked ();

		struct PortColumns : public Gtk::TreeModelColumnRecord {
			PortColumns ()
			{
				add (shown_name);
				add (port_name);
			}
			Gtk::TreeModelColumn<std::string> shown_name;
			Gtk::TreeModelColumn<std::string> port_name;
		};

		TransportMastersWidget& parent;
		Gtk::EventBox name_box;
		Gtk::Label name_field;
		Gtk::Label type_field;
		Gtk::Label format_field;
		Gtk::Label current_field;
		Gtk::Label last_field;
		Gtk::Label timestamp_field;
		Gtk::Label delta_field;
		Gtk::CheckButton collect_button;
		Gtk::RadioButton use_button;
		Gtk::ComboBoxText port_combo;
		Gtk::CheckButton sync_button;
		Gtk::CheckButton fr2997_button;
		Gtk::Button request_button;
		Gtk::Menu* request_options = nullptr;
		Gtk::Button remove_button;
		FloatingTextEntry* name_editor = nullptr;
		SORREL::samplepos_t last_when = 0;
		boost::shared_ptr<SORREL::TransportMaster> master;
		PortColumns port_columns;
		Kiln::ScopedConnection property_connection;
		bool ignore_port_change = false;
	};

	/* the age text of a reception, as the Timestamp column shows it */
	static std::string age_text (SORREL::samplepos_t when, SORREL::samplepos_t now, float sample_rate);

	std::vector<Row*> rows;
	Gtk::Table table;
	Gtk::Label column_labels[14];
	Gtk::Button add_button;

private:
	bool idle_remove (std::string name);
	void on_map () override;
	void on_unmap () override;

	sigc::connection update_connection;
	Kiln::ScopedConnection current_connection;
	Kiln::ScopedConnection added_connection;
	Kiln::ScopedConnection removed_connection;
	Kiln::ScopedConnection engine_connection;
};

class TransportMastersWindow : public SorrelWindow
{
public:
	TransportMastersWindow ();
	void set_session (SORREL::Session*) override;

	TransportMastersWidget& widget () { return w; }

protected:
	void on_realize () override;

private:
	TransportMastersWidget w;
};
