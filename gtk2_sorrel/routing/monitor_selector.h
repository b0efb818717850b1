/* MonitorSelector: the routing grid of the monitor bus's outputs against
 * every port of the session that can receive them, audio only, whose
 * ports are never added, removed or renamed from its menus.
 * MonitorSelectorWindow: the tool window that holds one, which the
 * monitor section builds once and keeps.
 *
 * GUI thread only; building them allocates their widgets.
 */
#pragma once

#include "routing/io_selector.h"

class MonitorSelector : public IOSelector
{
public:
	MonitorSelector (Gtk::Window* parent, SORREL::Session*, boost::shared_ptr<SORREL::IO>);

	bool can_add_channels (boost::shared_ptr<SORREL::Bundle>) const override { return false; }
	bool can_remove_channels (boost::shared_ptr<SORREL::Bundle>) const override { return false; }
	bool can_rename_channels (boost::shared_ptr<SORREL::Bundle>) const override { return false; }

protected:
	/* the type stays audio whatever ports the IO gains */
	void io_changed () override { setup_all_ports (); }
};

class MonitorSelectorWindow : public SorrelWindow
{
public:
	/* the flag is not used */
	MonitorSelectorWindow (SORREL::Session*, boost::shared_ptr<SORREL::IO>, bool);

	MonitorSelector& selector () { return _io_selector; }

protected:
	/* as large as the grid wants, within most of the monitor */
	void on_show () override;
	void on_map () override;
	bool on_delete_event (GdkEventAny*) override;

private:
	void io_name_changed ();

	MonitorSelector _io_selector;
	Kiln::ScopedConnection _name_connection;
};
