/*
 * Lists a session's senders and receivers as the two sides of a grid and turns cell clicks into
 * port connections. Each side is filled by PortGroupList::gather in setup_ports; set_state then
 * makes or breaks the links of a cell, and get_state reads them back from the ports or the back
 * end, so no connection state is kept here. The window owns its grid as a member, passes session
 * changes on to it and sizes itself from it when shown.
 */
#include "routing/global_port_matrix.h"

#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/port.h"
#include "sorrel/port_engine.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/utils.h"

using boost::shared_ptr;
using SORREL::BundleChannel;
using SORREL::DataType;

// Filled here and not in the base constructor: a virtual setup_ports called while PortMatrix is
// still being built would not reach the override below.
GlobalPortMatrix::GlobalPortMatrix (Gtk::Window* parent, SORREL::Session* s, DataType type)
	: PortMatrix (parent, s, type)
{
	setup_all_ports ();
	init ();
}

void
GlobalPortMatrix::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!s) {
		return;
	}
	setup_all_ports ();
	init ();
}

void
GlobalPortMatrix::setup_ports (int side)
{
	if (!_session) {
		return;
	}
	// gather clears the list and adds several groups, each of which signals; held back, these
	// become a single Changed on resume.
	_side_lists[side].suspend_signals ();
	_side_lists[side].gather (_session, shown_type (), side == 1, false, only_bundles ());
	_side_lists[side].resume_signals ();
}

void
GlobalPortMatrix::set_state (BundleChannel c[2], bool s)
{
	if (!_session) {
		return;
	}
	SORREL::AudioEngine& e = _session->engine ();
	std::vector<std::string> const dst = c[1].bundle->channel_ports (c[1].channel);
	std::vector<std::string> const src = c[0].bundle->channel_ports (c[0].channel);
	// Works on the full product of ports: two receivers against one sender make two calls. The
	// receiver's own port object is preferred, then the sender's, then the engine with the sender
	// named first.
	for (std::string const& d : dst) {
		for (std::string const& n : src) {
			shared_ptr<SORREL::Port> p = e.get_port_by_name (d);
			shared_ptr<SORREL::Port> q = e.get_port_by_name (n);
			/* our own ports keep their connections in their state */
			if (p) {
				s ? p->connect (n) : p->disconnect (n);
			} else if (q) {
				s ? q->connect (d) : q->disconnect (d);
			} else {
				s ? e.connect (n, d) : e.disconnect (n, d);
			}
		}
	}
}

PortMatrixNode::State
GlobalPortMatrix::get_state (BundleChannel c[2]) const
{
	if (!_session || c[0].bundle->nchannels () == SORREL::ChanCount::ZERO ||
	    c[1].bundle->nchannels () == SORREL::ChanCount::ZERO) {
		return PortMatrixNode::STATE_UNASSOCIATED;
	}
	std::vector<std::string> const dst = c[1].bundle->channel_ports (c[1].channel);
	std::vector<std::string> const src = c[0].bundle->channel_ports (c[0].channel);
	// Without this check the loops below would run zero times and an empty channel would be
	// reported as associated.
	if (dst.empty () || src.empty ()) {
		return PortMatrixNode::STATE_UNASSOCIATED;
	}
	SORREL::AudioEngine& e = _session->engine ();
	for (std::string const& d : dst) {
		for (std::string const& n : src) {
			shared_ptr<SORREL::Port> p = e.get_port_by_name (d);
			shared_ptr<SORREL::Port> q = e.get_port_by_name (n);
			if (!p && !q) {
				/* neither is ours: the back end knows, and its first
				 * pair decides */
				SORREL::PortEngine* pe = e.port_engine ();
				SORREL::PortEngine::PortHandle h = pe ? pe->get_port_by_name (d) : nullptr;
				return h && pe->connected_to (h, n) ? PortMatrixNode::STATE_ASSOCIATED
								    : PortMatrixNode::STATE_UNASSOCIATED;
			}
			// One missing link settles the cell: with 2 x 2 ports, three links out of four still
			// give unassociated. When both ends are ours, both must report the link.
			if (p && !p->connected_to (n)) {
				return PortMatrixNode::STATE_UNASSOCIATED;
			}
			if (q && !q->connected_to (d)) {
				return PortMatrixNode::STATE_UNASSOCIATED;
			}
		}
	}
	return PortMatrixNode::STATE_ASSOCIATED;
}

std::string
GlobalPortMatrix::disassociation_verb () const
{
	return _ ("Disconnect");
}

std::string
GlobalPortMatrix::channel_noun () const
{
	return _ ("port");
}

GlobalPortMatrixWindow::GlobalPortMatrixWindow (SORREL::Session* s, DataType type)
	: SorrelWindow ("reset me soon")
	, _port_matrix (this, s, type)
{
	SessionHandlePtr::set_session (s);
	switch (type.symbol ()) {
	case DataType::AUDIO:
		set_title (_ ("Audio Connection Manager"));
		break;
	case DataType::MIDI:
		set_title (_ ("MIDI Connection Manager"));
		break;
	default:
		break;
	}
	/* after the window's own key handling */
	signal_key_press_event ().connect (sigc::mem_fun (_port_matrix, &PortMatrix::key_press), true);
	add (_port_matrix);
	// Shows the grid alone; the window stays hidden until it is shown itself.
	_port_matrix.show ();
}

void
GlobalPortMatrixWindow::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	/* the grid refills itself for a session */
	_port_matrix.set_session (s);
	/* nothing to connect without a session */
	if (!s) {
		hide ();
	}
}

void
GlobalPortMatrixWindow::on_show ()
{
	SorrelWindow::on_show ();
	std::pair<uint32_t, uint32_t> const m = _port_matrix.max_size ();
	SORREL_UI_UTILS::resize_window_to_proportion_of_monitor (this, m.first, m.second);
}
