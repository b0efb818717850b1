#include "routing/io_selector.h"

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/utils.h"

using SORREL::BundleChannel;
using SORREL::DataType;

namespace {

/* the one type the IO has ports of; every type when it has both or none,
 * so that an empty IO is offered everything it could connect */
DataType
shown_type_of (SORREL::IO const& io)
{
	SORREL::ChanCount const n = io.n_ports ();
	if ((n.n_audio () > 0) == (n.n_midi () > 0)) {
		return DataType::NIL;
	}
	return n.n_midi () ? DataType::MIDI : DataType::AUDIO;
}

} // namespace

IOSelector::IOSelector (Gtk::Window* parent, SORREL::Session* s, boost::shared_ptr<SORREL::IO> io)
	: PortMatrix (parent, s, shown_type_of (*io))
	/* side 0 sends, side 1 receives */
	, _other_side (io->direction () == SORREL::IO::Input ? 0 : 1)
	, _own_side (1 - _other_side)
	, _io (io)
	, _io_is_output (io->direction () != SORREL::IO::Input)
{
	setup_all_ports ();
	init ();
	/* ports added or removed: refilled once the change is through */
	_io->changed.connect (
		_io_connection, invalidator (*this),
		[this] (SORREL::IOChange, void*) {
			Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &IOSelector::io_changed));
		},
		Guikit::UI::instance ());
}

void
IOSelector::io_changed ()
{
	set_type (shown_type_of (*_io));
	setup_all_ports ();
}

void
IOSelector::setup_ports (int side)
{
	if (!_session) {
		return;
	}
	_side_lists[side].suspend_signals ();
	if (side == _other_side) {
		_side_lists[side].gather (_session, shown_type (), _io_is_output, false, only_bundles ());
	} else {
		_side_lists[side].clear ();
		boost::shared_ptr<PortGroup> g (new PortGroup (_io->name ()));
		g->add_bundle (_io->bundle (), _io);
		_side_lists[side].add_group (g);
	}
	_side_lists[side].resume_signals ();
}

void
IOSelector::set_state (BundleChannel c[2], bool s)
{
	if (!_session) {
		return;
	}
	/* through the IO's own port, so that the IO holds the connection it
	 * saves and reports, whichever side sends */
	std::vector<std::string> const ours = c[_own_side].bundle->channel_ports (c[_own_side].channel);
	std::vector<std::string> const others = c[_other_side].bundle->channel_ports (c[_other_side].channel);
	for (std::string const& a : ours) {
		boost::shared_ptr<SORREL::Port> const p = _session->engine ().get_port_by_name (a);
		if (!p) {
			return;
		}
		for (std::string const& b : others) {
			if (s && !p->connected_to (b)) {
				p->connect (b);
			} else if (!s && p->connected_to (b)) {
				p->disconnect (b);
			}
		}
	}
}

PortMatrixNode::State
IOSelector::get_state (BundleChannel c[2]) const
{
	/* a channel is connected when each of its ports reaches each of the
	 * other's; bundles' partial states are the grid's own */
	if (!_session || c[0].bundle->nchannels () == SORREL::ChanCount::ZERO ||
	    c[1].bundle->nchannels () == SORREL::ChanCount::ZERO) {
		return PortMatrixNode::STATE_UNASSOCIATED;
	}
	std::vector<std::string> const ours = c[_own_side].bundle->channel_ports (c[_own_side].channel);
	std::vector<std::string> const others = c[_other_side].bundle->channel_ports (c[_other_side].channel);
	if (ours.empty () || others.empty ()) {
		return PortMatrixNode::STATE_UNASSOCIATED;
	}
	SORREL::AudioEngine& e = _session->engine ();
	for (std::string const& a : ours) {
		if (!e.get_port_by_name (a)) {
			return PortMatrixNode::STATE_UNASSOCIATED;
		}
		for (std::string const& b : others) {
			if (!e.connected_to (a, b)) {
				return PortMatrixNode::STATE_UNASSOCIATED;
			}
		}
	}
	return PortMatrixNode::STATE_ASSOCIATED;
}

std::string
IOSelector::disassociation_verb () const
{
	return _ ("Disconnect");
}

std::string
IOSelector::channel_noun () const
{
	return _ ("port");
}

uint32_t
IOSelector::n_io_ports () const
{
	/* an IO's channel layout is audio; a MIDI port rides beside it */
	return _io->n_ports ().n_audio ();
}

IOSelectorWindow::IOSelectorWindow (SORREL::Session* s, boost::shared_ptr<SORREL::IO> io, bool)
	: SorrelWindow (_ ("I/O selector"))
	, _selector (this, s, io)
{
	set_name ("IOSelectorWindow2");
	add (_selector);
	io_name_changed ();
	io->NameChanged.connect (
		_name_connection, invalidator (*this), [this] () { io_name_changed (); }, Guikit::UI::instance ());
	show_all ();
}

void
IOSelectorWindow::io_name_changed ()
{
	boost::shared_ptr<SORREL::IO> io = _selector.io ();
	set_title (
		string_compose (io->direction () == SORREL::IO::Input ? _ ("%1 input") : _ ("%1 output"), io->name ()));
}

void
IOSelectorWindow::on_show ()
{
	SorrelWindow::on_show ();
	std::pair<uint32_t, uint32_t> const m = _selector.max_size ();
	SORREL_UI_UTILS::resize_window_to_proportion_of_monitor (this, (int) m.first, (int) m.second);
}

void
IOSelectorWindow::on_map ()
{
	/* the ports may have changed while it was hidden */
	_selector.setup_all_ports ();
	SorrelWindow::on_map ();
}

bool
IOSelectorWindow::on_delete_event (GdkEventAny* ev)
{
	_selector.Finished (PortMatrix::Accepted); /* EMIT SIGNAL */
	return SorrelWindow::on_delete_event (ev);
}
