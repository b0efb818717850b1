/* ProcessorBox: the signal chain of one route as a list of rows, one
 * ProcessorEntry per processor the engine shows to the user, in chain
 * order. The box follows the route (rebuilt on every change of its
 * processors, emptied when the route goes), keeps a selection of rows,
 * and runs the operations on it: cut, copy and paste of processor state
 * through the clipboard its owner gives (the mixer's strips share one),
 * delete, select all or none, switching plug-ins on and off, and the
 * A/B comparison of the route's plug-ins. Favourite plug-ins dropped on
 * the box go into the route at the drop position; a plug-in's row can be
 * dragged to the favourites.
 *
 * GUI thread only. Engine signals arrive through the GUI event loop,
 * each with an invalidation record for the box or the row. */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include "controls/sorrel_button.h"
#include "guikit/dnd_vbox.h"
#include "kiln/scoped_connections.h"
#include "kiln/xml++.h"
#include "sorrel/processor.h"
#include "sorrel/route.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "config/editing.h"
#include "processors/plugin_selector.h"

namespace Guikit {
class Bindings;
}

class StripView;
class PluginSelector;
class ProcessorControl;
class ProcessorWindowProxy;
class ProcessorBox;
class ProcessorSelection;

namespace SORREL {
class Delivery;
class PluginInsert;
class Route;
class Send;
struct PluginPreset;
} // namespace SORREL

class ProcessorEntry : public Guikit::DnDVBoxChild, public sigc::trackable
{
public:
	ProcessorEntry (ProcessorBox* parent, boost::shared_ptr<SORREL::Processor>, Width);
	~ProcessorEntry ();

	/* where the row stands against the route's fader */
	enum Position { PreFader = 0, Fader = 1, PostFader = 2 };

	Gtk::Widget& widget () override { return _vbox; }
	Gtk::EventBox& action_widget () override { return _button; }
	std::string drag_text () const override { return name (Wide); }
	void set_visual_state (Guikit::VisualState, bool on) override;
	bool is_selectable () const override { return _selectable; }
	/* "PluginPresetPtr": the row's plug-in, as a favourite to be */
	bool drag_data_get (Glib::RefPtr<Gdk::DragContext> const, Gtk::SelectionData&) override;
	/* both rows run the same plug-in */
	bool can_copy_state (Guikit::DnDVBoxChild*) const override;

	virtual void hide_things ();
	virtual void setup_visuals ();

	boost::shared_ptr<SORREL::Processor> processor () const { return _processor; }
	std::string name (Width) const;
	void set_position (Position, uint32_t index);
	Position position () const { return _position; }
	void set_enum_width (Width);
	void set_selectable (bool yn) { _selectable = yn; }
	bool is_stub () const { return _is_stub; }
	SorrelWidgets::SorrelButton& button () { return _button; }

	/* an inline control of the processor's (processor_control.h) */
	using Control = ProcessorControl;
	class RoutingIcon;
	class PortIcon;
	class PluginInlineDisplay;

	/* Inline controls: which are shown is the user's, kept in the
	 * strip's GUI state */
	std::list<Control*> const& controls () const { return _controls; }
	/* none when there is nothing to show or hide */
	Gtk::Menu* build_controls_menu ();
	void toggle_control_visibility (Control*);
	void show_all_controls ();
	void hide_all_controls ();
	/* none unless the plug-in draws a picture of its own */
	PluginInlineDisplay* inline_display () const { return _inline_display.get (); }
	void toggle_inline_display_visibility ();
	/* "Send Options": none when the processor has no options */
	Gtk::Menu* build_send_options_menu ();
	void toggle_allow_feedback ();
	void set_control_state (XMLNode const*);
	void add_control_state (XMLNode*) const;
	std::string state_id () const;

	RoutingIcon& input_routing_icon () { return *_input_routing_icon; }
	RoutingIcon& output_routing_icon () { return *_output_routing_icon; }
	PortIcon& input_port_icon () { return *_input_port_icon; }
	PortIcon& output_port_icon () { return *_output_port_icon; }

protected:
	friend class ProcessorBox;
	/* top to bottom: routing and port icons, the button, the plug-in's
	 * picture, port and routing icons */
	void pack_widgets (boost::shared_ptr<SORREL::PluginInsert>);
	void setup_controls ();
	void setup_tooltip ();
	void led_clicked (GdkEventButton*);
	void processor_active_changed ();
	void processor_property_changed (Kiln::PropertyChange const&);
	void processor_configuration_changed (SORREL::ChanCount in, SORREL::ChanCount out);

	SorrelWidgets::SorrelButton _button;
	Gtk::VBox _vbox;
	Position _position;
	uint32_t _position_num;
	ProcessorBox* _parent_box;
	bool _selectable;
	bool _is_stub;
	boost::shared_ptr<SORREL::Processor> _processor;
	Width _width;
	Kiln::ScopedConnection _active_watch;
	Kiln::ScopedConnection _property_watch;
	Kiln::ScopedConnection _config_watch;
	std::shared_ptr<SORREL::PluginPreset> _preset_drag_item;
	std::list<Control*> _controls;
	std::unique_ptr<PortIcon> _input_port_icon;
	std::unique_ptr<PortIcon> _output_port_icon;
	std::unique_ptr<RoutingIcon> _input_routing_icon;
	std::unique_ptr<RoutingIcon> _output_routing_icon;
	std::unique_ptr<PluginInlineDisplay> _inline_display;
};

class PluginInsertProcessorEntry : public ProcessorEntry
{
public:
	PluginInsertProcessorEntry (ProcessorBox* parent, boost::shared_ptr<SORREL::PluginInsert>, Width);
	~PluginInsertProcessorEntry ();

	void hide_things () override;

private:
	/* the pins or instances changed: the routing drawn around every row */
	void iomap_changed ();

	boost::shared_ptr<SORREL::PluginInsert> _plugin_insert;
	Kiln::ScopedConnectionList _iomap_connections;
};

class ProcessorBox : public Gtk::HBox, public SORREL::SessionHandlePtr, public PluginInterestedObject
{
public:
	/* the clipboard is the owner's: boxes given the same share it */
	ProcessorBox (SORREL::Session*, boost::function<PluginSelector*()> get_plugin_selector,
		      ProcessorSelection& clipboard, StripView* parent_strip, bool owned_by_mixer_window);
	~ProcessorBox ();

	enum ProcessorOperation {
		OperationCut = 0,
		OperationCopy,
		OperationPaste,
		OperationDelete,
		OperationSelectAll,
		OperationSelectNone,
		OperationToggleActive,
		OperationAB,
	};

	void set_route (boost::shared_ptr<SORREL::Route>);
	boost::shared_ptr<SORREL::Route> route () const { return _route; }
	void set_width (Width);
	Width width () const { return _width; }
	/* false only for a delete with nothing selected */
	bool processor_operation (ProcessorOperation);
	void hide_things ();
	/* the processor's editor window when its proxy has built one */
	Gtk::Window* get_processor_ui (boost::shared_ptr<SORREL::Processor>) const;

	/* Editor windows, through the processors' window proxies: open or
	 * close the plug-in's own editor or the generic one */
	void edit_processor (boost::shared_ptr<SORREL::Processor>);
	void generic_edit_processor (boost::shared_ptr<SORREL::Processor>);
	ProcessorWindowProxy* find_window_proxy (boost::shared_ptr<SORREL::Processor>) const;
	/* a new generic editor of a plug-in insert, held by no proxy; none
	 * for other processors */
	Gtk::Window* get_generic_editor_window (boost::shared_ptr<SORREL::Processor>);
	/* builds if needed and raises a plug-in insert's pin window */
	void manage_pins (boost::shared_ptr<SORREL::Processor>);
	bool processor_can_be_edited (boost::shared_ptr<SORREL::Processor>) const;
	/* true for an aux send, for which no editor opens */
	bool edit_aux_send (boost::shared_ptr<SORREL::Processor>) const;
	bool one_processor_can_be_edited () const;
	/* "<route>: <insert> (by <maker>)"; without an owner "<insert> (by <maker>)" */
	static std::string generate_processor_title (boost::shared_ptr<SORREL::PluginInsert>,
						     boost::shared_ptr<SORREL::Route> owner);
	/* marks the row of the delivery the strip now shows */
	void mixer_strip_delivery_changed (boost::weak_ptr<SORREL::Delivery>);

	void redisplay_processors ();

	/* the selected processors, in the rows' order */
	void get_selected_processors (SORREL::ProcessorList&) const;
	bool stub_processor_selected () const;
	bool can_cut () const;
	void select_all_processors ();
	void deselect_all_processors ();

	/* Clipboard and removals */
	void copy_processors (SORREL::ProcessorList const&);
	void cut_processors (SORREL::ProcessorList const&);
	void delete_processors (SORREL::ProcessorList const&);
	void delete_dragged_processors (SORREL::ProcessorList const&);
	bool idle_delete_processor (boost::weak_ptr<SORREL::Processor>);
	void paste_processors ();
	void paste_processors (boost::shared_ptr<SORREL::Processor> before);
	void paste_processor_state (XMLNodeList const&, boost::shared_ptr<SORREL::Processor> before);

	/* Drops */
	void plugin_drop (Gtk::SelectionData const&, ProcessorEntry* position, Glib::RefPtr<Gdk::DragContext> const&);
	void object_drop (Guikit::DnDVBox<ProcessorEntry>* source, ProcessorEntry* position,
			  Glib::RefPtr<Gdk::DragContext> const&);
	boost::shared_ptr<SORREL::Processor> find_drop_position (ProcessorEntry*);
	/* the link drop: one plug-in takes another's settings, keeping its id */
	static void copy_plugin_state (boost::shared_ptr<SORREL::Processor> from,
				       boost::shared_ptr<SORREL::PluginInsert> target);
	void reordered ();

	/* the rows' positions against the fader, then their routing */
	void setup_entry_positions ();
	/* what every row takes from the one above and hands to the one
	 * below, and which routing and port icons show it */
	void setup_routing_feeds ();

	/* a row's node in its strip's GUI state (none without a strip) */
	XMLNode* entry_gui_object_state (ProcessorEntry*);
	void update_gui_object_state (ProcessorEntry*);

	/* an already selected row pressed with button 1 */
	sigc::signal<void, boost::shared_ptr<SORREL::Processor>> processor_selected;

	Guikit::DnDVBox<ProcessorEntry>& display () { return _display; }
	std::list<ProcessorEntry*> entries () { return _display.children (); }
	StripView* parent_strip () const { return _parent_strip; }
	bool owned_by_mixer_window () const { return _owned_by_mixer_window; }
	ProcessorSelection& clipboard () const { return _processor_clipboard; }
	int insert_position () const { return _insert_position; }
	void set_insert_position (int i) { _insert_position = i; }

	/* the box the pointer last entered, or none */
	static ProcessorBox* current_processor_box () { return _current_processor_box; }

	/* Actions and context menu: the group "ProcessorMenu", made once for
	 * every box before the menu definition is loaded; its actions act on
	 * the current box */
	static void register_actions ();
	static void load_bindings ();
	/* the key set "Processor Box", carried by every box's list */
	static Guikit::Bindings* bindings;
	/* the menu definition's popup for this box's selection, at the event time */
	void show_processor_menu (guint32 time);
	Gtk::Menu* build_processor_menu ();

	/* New plug-ins, sends and inserts, renaming and clearing
	 * (processor_box_new.cc); new processors go to the insertion index */
	/* makes this box the plug-in selector's receiver; false without one */
	bool choose_plugin ();
	/* opens the plug-in manager for this box */
	void show_plugin_manager ();
	/* inserts the plug-ins at the insertion index; false: taken */
	bool use_plugins (std::vector<std::shared_ptr<SORREL::PluginInfo>> const&) override;
	void choose_insert ();
	void choose_send ();
	void choose_aux (boost::weak_ptr<SORREL::Route>);
	void remove_aux (boost::weak_ptr<SORREL::Route>);
	/* managed menus of the busses, or none when no bus qualifies */
	Gtk::Menu* build_possible_aux_menu ();
	Gtk::Menu* build_possible_listener_menu ();
	Gtk::Menu* build_possible_remove_listener_menu ();
	void rename_processors ();
	void rename_processor (boost::shared_ptr<SORREL::Processor>);
	void clear_processors ();
	void clear_processors (SORREL::Placement);

	/* in words the user reads when the route refuses a drop or a paste */
	static const char* drop_failed_text ();
	static const char* paste_failed_text ();

private:
	void route_going_away ();
	void route_name_changed ();
	void add_processor_to_display (boost::weak_ptr<SORREL::Processor>);
	void maybe_add_processor_to_ui_list (boost::weak_ptr<SORREL::Processor>);
	void maybe_add_processor_pin_mgr (boost::weak_ptr<SORREL::Processor>);
	void open_editor (boost::shared_ptr<SORREL::Processor>, bool custom);
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);
	bool processor_button_press_event (GdkEventButton*, ProcessorEntry*);
	bool processor_button_release_event (GdkEventButton*, ProcessorEntry*);
	void _drop_plugin (Gtk::SelectionData const&, SORREL::ProcessorList&);
	void _drop_plugin_preset (Gtk::SelectionData const&, SORREL::ProcessorList&);
	/* a new insert of the plug-in for the route, made while no block
	 * runs; none (the error stream says why) when it cannot be made */
	boost::shared_ptr<SORREL::PluginInsert> make_insert (std::shared_ptr<SORREL::PluginPreset> const&);
	void report_failure (const char* text);
	/* hands the rows' order to the route */
	void compute_processor_sort_keys ();
	void report_failed_reorder ();
	/* why the route refused a plug-in chosen in the plug-in manager */
	void weird_plugin_dialog (SORREL::PluginInfo const&, SORREL::Route::ProcessorStreams const&);
	/* "Plugin Incompatibility", modal, until closed */
	static void run_plugin_io_dialog (std::string const& text, unsigned border);
	void processor_menu_unmapped ();
	/* the menu's "Controls": the one selected row's controls menu */
	void attach_controls_menu ();
	/* the menu's "Send Options": the one selected row's options */
	void attach_send_options_menu ();
	/* a track's disk reader and writer move; other routes stay (the
	 * point is a SORREL::DiskIOPoint) */
	void set_disk_io_position (int point);
	/* the three disk I/O toggles show the track's point */
	void update_disk_io_items ();
	static void rb_set_disk_io_position (int point);
	/* set while the menu shows the track's point in the toggles */
	static bool _ignore_disk_io_change;
	static Glib::RefPtr<Gtk::Action> disk_io_action;

	static void rb_cut ();
	static void rb_copy ();
	static void rb_delete ();
	static void rb_paste ();
	static void rb_select_all ();
	static void rb_deselect_all ();
	static void rb_activate_all ();
	static void rb_deactivate_all ();
	static void rb_ab_plugins ();
	static void rb_edit ();
	static void rb_edit_generic ();
	static void rb_manage_pins ();

	static void register_new_actions (Glib::RefPtr<Gtk::ActionGroup> const&);
	/* the bus submenus and the new and rename items, for this opening */
	void update_new_menu_items ();
	Gtk::Menu* build_bus_menu (bool foldback, bool existing, void (*chosen) (boost::weak_ptr<SORREL::Route>));
	void send_io_finished (int result, boost::weak_ptr<SORREL::Send>, Gtk::Window*);
	static void rb_choose_plugin ();
	static void rb_choose_insert ();
	static void rb_choose_send ();
	static void rb_choose_aux (boost::weak_ptr<SORREL::Route>);
	static void rb_remove_aux (boost::weak_ptr<SORREL::Route>);
	static void rb_clear ();
	static void rb_clear_pre ();
	static void rb_clear_post ();
	static void rb_rename ();
	/* a new external send while its routing window is open */
	boost::shared_ptr<SORREL::Send> _pending_send;
	static Glib::RefPtr<Gtk::Action> rename_action;

	boost::shared_ptr<SORREL::Route> _route;
	StripView* _parent_strip;
	bool _owned_by_mixer_window;
	bool _ab_forward;
	Kiln::ScopedConnectionList _strip_connections;
	Kiln::ScopedConnectionList _route_connections;
	boost::function<PluginSelector*()> _plugin_selector_getter;
	int _insert_position;
	ProcessorSelection& _processor_clipboard;
	Guikit::DnDVBox<ProcessorEntry> _display;
	Gtk::ScrolledWindow _scroller;
	Width _width;
	bool _redisplay_suspended;
	/* the menu definition's one popup, once this box has shown it */
	Gtk::Menu* _context_menu;

	static ProcessorBox* _current_processor_box;
	static Glib::RefPtr<Gtk::ActionGroup> processor_box_actions;
	/* kept for the context menu's sensitivity rules */
	static Glib::RefPtr<Gtk::Action> cut_action;
	static Glib::RefPtr<Gtk::Action> copy_action;
	static Glib::RefPtr<Gtk::Action> delete_action;
	static Glib::RefPtr<Gtk::Action> backspace_action;
	static Glib::RefPtr<Gtk::Action> paste_action;
};
