/* GlobalPortMatrix: the routing grid of every port of one data type that
 * the session and the system offer, the senders (side 0) against the
 * receivers (side 1); a cell connects each port of the one channel to
 * each port of the other. GlobalPortMatrixWindow: the connection manager
 * that holds one. The "audio-connection-manager" and
 * "midi-connection-manager" window proxies build one each, only while a
 * session is loaded.
 *
 * GUI thread only; building them allocates their widgets.
 */
#pragma once

#include "sorrel/chan_count.h"

#include "config/sorrel_window.h"
#include "routing/port_matrix.h"

namespace SORREL {
class Session;
}

class GlobalPortMatrix : public PortMatrix
{
public:
	GlobalPortMatrix (Gtk::Window* parent, SORREL::Session*, SORREL::DataType);

	void setup_ports (int side) override;
	void set_state (SORREL::BundleChannel c[2], bool s) override;
	PortMatrixNode::State get_state (SORREL::BundleChannel c[2]) const override;
	bool list_is_global (int) const override { return true; }
	std::string disassociation_verb () const override;
	std::string channel_noun () const override;

	void set_session (SORREL::Session*) override;
};

class GlobalPortMatrixWindow : public SorrelWindow
{
public:
	GlobalPortMatrixWindow (SORREL::Session*, SORREL::DataType);

	void set_session (SORREL::Session*) override;

	GlobalPortMatrix& port_matrix () { return _port_matrix; }

protected:
	void on_show () override;

private:
	GlobalPortMatrix _port_matrix;
};
