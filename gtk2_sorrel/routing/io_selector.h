/* IOSelector: the routing grid of one route IO's ports against every
 * other port of the session; a cell connects each port of the one
 * channel to each port of the other. IOSelectorWindow: the tool window
 * that holds one, titled after the IO.
 *
 * GUI thread only; building them allocates their widgets.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include "kiln/signals.h"

#include "config/sorrel_window.h"
#include "routing/port_matrix.h"

namespace SORREL {
class IO;
}

class IOSelector : public PortMatrix
{
public:
	IOSelector (Gtk::Window* parent, SORREL::Session*, boost::shared_ptr<SORREL::IO>);

	void setup_ports (int side) override;
	void set_state (SORREL::BundleChannel c[2], bool s) override;
	PortMatrixNode::State get_state (SORREL::BundleChannel c[2]) const override;
	bool list_is_global (int side) const override { return side == _other_side; }
	std::string disassociation_verb () const override;
	std::string channel_noun () const override;

	/* the IO's ports of its default type */
	uint32_t n_io_ports () const;

	boost::shared_ptr<SORREL::IO> io () const { return _io; }
	bool io_is_output () const { return _io_is_output; }
	int own_side () const { return _own_side; }
	/* the side that lists the session's other ports */
	int other_side () const { return _other_side; }

protected:
	/* run from idle after the IO changed */
	virtual void io_changed ();

private:
	int _other_side;
	int _own_side;
	boost::shared_ptr<SORREL::IO> _io;
	bool _io_is_output;
	Kiln::ScopedConnection _io_connection;
};

class IOSelectorWindow : public SorrelWindow
{
public:
	/* the flag is not used */
	IOSelectorWindow (SORREL::Session*, boost::shared_ptr<SORREL::IO>, bool);
	virtual ~IOSelectorWindow () {}

	IOSelector& selector () { return _selector; }

protected:
	/* as large as the grid wants, within most of the monitor */
	void on_show () override;
	void on_map () override;
	bool on_delete_event (GdkEventAny*) override;

private:
	void io_name_changed ();

	IOSelector _selector;
	Kiln::ScopedConnection _name_connection;
};
