/* Route: its channels changing while the session runs, as ports come to
 * its input or go. */
#include "sorrel/route.h"

#include <algorithm>
#include <mutex>

#include <kiln/error.h>
#include <kiln/tsan_lock.h>

#include "sorrel/audioengine.h"
#include "sorrel/delivery.h"
#include "sorrel/midi_port.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port_manager.h"
#include "sorrel/route_context.h"

namespace SORREL {

bool
Route::reshape_input (DataType t, bool add, uint32_t index)
{
	std::lock_guard<std::recursive_mutex> gl (_session.graph_lock ());
	if (t.symbol () == DataType::MIDI) {
		return add ? add_midi_input () : remove_midi_input ();
	}
	if (!add && _n_channels < 2) {
		return false;
	}
	return set_n_channels (add ? _n_channels + 1 : _n_channels - 1, add ? UINT32_MAX : index);
}

bool
Route::add_midi_input ()
{
	if (_midi_input) {
		return false;
	}
	boost::shared_ptr<MidiPort> p;
	try {
		p = make_port<MidiPort> (midi_input_name (name ()), false);
	} catch (PortManager::PortRegistrationFailure const& e) {
		Kiln::error << "\"" << name () << "\": " << e.what () << endmsg;
		return false;
	}
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_midi_input = p;
	}
	_input->set_midi_port (p.get ());
	configure_meter ();
	_session.set_dirty ();
	return true;
}

bool
Route::remove_midi_input ()
{
	if (!_midi_input) {
		return false;
	}
	boost::shared_ptr<MidiPort> gone;
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		gone.swap (_midi_input);
	}
	_input->set_midi_port (nullptr);
	configure_meter ();
	_session.set_dirty ();
	/* the port leaves the back end here, outside the lock */
	gone.reset ();
	return true;
}

bool
Route::set_n_channels (uint32_t n, uint32_t removed)
{
	if (n == _n_channels) {
		return true;
	}
	if (n == 0 || n > PhaseControl::max_channels || !may_reshape () || !prepare_channels (n)) {
		return false;
	}
	/* a head tap of the new channels, made outside the lock */
	std::vector<SampleBuffer> tap;
	for (uint32_t i = (uint32_t) _head_tap.size (); _head_taps.load () > 0 && i < n; ++i) {
		tap.emplace_back (max_block);
	}
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		_n_channels = n;
		_phase_control->set_size (n, removed);
		for (auto& b : tap) {
			_head_tap.push_back (std::move (b));
		}
		take_channels (n);
	}
	channels_taken ();
	/* the buffers, inserts, strip and panner follow the channels; until
	 * then what plays keeps within the buffers there are */
	return reshaped ();
}

void
Route::resize_buffers (uint32_t nbufs)
{
	if (nbufs == _bufs.size ()) {
		return;
	}
	const uint32_t outs = _output->n_ports ().n_audio ();
	/* made outside the lock: the buffers the route grows by, and the
	 * spread buffers of its outputs past them */
	std::vector<SampleBuffer> more, more_in, more_pre, more_spread;
	for (uint32_t i = (uint32_t) _bufs.size (); i < nbufs; ++i) {
		more.emplace_back (max_block);
		more_in.emplace_back (max_block);
		more_pre.emplace_back (max_block);
	}
	for (size_t i = _spread_bufs.size (); outs > nbufs && i < outs - nbufs; ++i) {
		more_spread.emplace_back (max_block);
	}
	std::vector<SampleBuffer> dropped;
	Kiln::TsanLock pl (_session.engine ().process_lock ());
	std::pair<std::vector<SampleBuffer>*, std::vector<SampleBuffer>*> const grown[] = { { &_bufs, &more },
											    { &_in_bufs, &more_in },
											    { &_pre_bufs, &more_pre } };
	for (auto const& g : grown) {
		std::vector<SampleBuffer>& v = *g.first;
		for (auto& b : *g.second) {
			v.push_back (std::move (b));
		}
		while (v.size () > nbufs) {
			dropped.push_back (std::move (v.back ()));
			v.pop_back ();
		}
	}
	for (auto& b : more_spread) {
		_spread_bufs.push_back (std::move (b));
	}
	_buf_ptrs.clear ();
	_pre_buf_ptrs.clear ();
	for (uint32_t i = 0; i < nbufs; ++i) {
		_buf_ptrs.push_back (_bufs[i].data ());
		_pre_buf_ptrs.push_back (_pre_bufs[i].data ());
	}
	_pan_ptrs = _buf_ptrs;
	for (auto& b : _spread_bufs) {
		_pan_ptrs.push_back (b.data ());
	}
	_n_bufs.store (nbufs, std::memory_order_release);
	_polarity_gain.resize (nbufs, 1.f);
	_polarity_target.resize (nbufs, 1.f);
	for (uint32_t i = 0; i < outs; ++i) {
		if (AudioPort* p = _output->audio_rt (i)) {
			p->set_buffer (_pan_ptrs[i], max_block);
		}
	}
	/* the polarity is looked at again by the next block */
	_polarity_moved->raise ();
}

bool
Route::reshaped ()
{
	configure_processors ();
	_session.set_dirty ();
	processors_changed (); /* EMIT SIGNAL */
	return true;
}

void
Route::configure_processors ()
{
	if (!_panner_shell) {
		/* still being built: init configures it once it is */
		return;
	}
	/* each insert runs on the channels that reach it (two at least: the
	 * strip is stereo), and one with outputs of its own gives those to
	 * what follows it; the strip's gain stage pans what reaches it onto
	 * two channels or more */
	ProcessorList const procs = processors ();
	uint32_t width = _n_channels;
	uint32_t nbufs = std::max<uint32_t> (2, width);
	uint32_t pan_in = width;
	std::vector<std::pair<boost::shared_ptr<PluginInsert>, uint32_t>> runs;
	for (auto const& p : procs) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (!pi) {
			continue;
		}
		/* the strip runs on two channels at least; a plug-in of the user's
		 * on the channels that reach it, a mono route's one */
		const uint32_t in = pi->is_channelstrip () ? std::max<uint32_t> (2, width) : width;
		runs.push_back (std::make_pair (pi, in));
		nbufs = std::max (nbufs, in);
		if (pi.get () == _pan_insert) {
			pan_in = width;
			width = in;
			continue;
		}
		if (pi->sets_outputs ()) {
			width = pi->outputs () ? pi->outputs () : pi->preset_out ();
			nbufs = std::max (nbufs, width);
		}
	}
	const uint32_t was = (uint32_t) _bufs.size ();
	if (nbufs > was) {
		resize_buffers (nbufs);
	}
	for (auto const& r : runs) {
		r.first->set_channels (r.second);
	}
	if (nbufs < was) {
		resize_buffers (nbufs);
	}
	_pan_inputs.store (pan_in);
	if (boost::shared_ptr<AutomationControl> st = _pan_insert ? _pan_insert->control_by_name ("stereo") : nullptr) {
		st->set_value (pan_in > 1 ? 1.0 : 0.0);
	}
	configure_meter ();
	_panner_shell->configure (_main_outs->pans_required (), _main_outs->pan_outs ());
	if (nbufs != was) {
		/* the feeds and sends of the graph take the new channels */
		_session.io_processors_changed ();
	}
}

namespace {

boost::shared_ptr<PluginInsert>
own_insert (ProcessorList const& procs, boost::shared_ptr<Processor> const& p)
{
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	if (!pi || std::find (procs.begin (), procs.end (), p) == procs.end ()) {
		return boost::shared_ptr<PluginInsert> ();
	}
	return pi;
}

} // namespace

bool
Route::customize_plugin_insert (boost::shared_ptr<Processor> p, uint32_t count, ChanCount outs, ChanCount pins)
{
	boost::shared_ptr<PluginInsert> pi = own_insert (processors (), p);
	if (!pi || outs.n_audio () == 0 || outs.n_audio () > PluginInsert::max_outputs || outs.n_midi () > 1) {
		return false;
	}
	/* a plug-in's pins are its own in the formats hosted here */
	ChanCount natural = pi->natural_input_streams ();
	Plugin const& pl = *pi->plugin ();
	uint32_t midi_pins = 0;
	for (uint32_t i = 0; i < pl.port_count (); ++i) {
		midi_pins += pl.port_info (i).is_input && pl.port_info (i).is_event;
	}
	natural.set_midi (std::max<uint32_t> (midi_pins, pl.has_midi_input () ? 1 : 0));
	if (pins != natural) {
		return false;
	}
	if (count != pi->get_count () && !pi->set_count (count)) {
		return false;
	}
	/* the layout in force becomes the maps set by hand */
	if (!pi->custom_mapping ()) {
		for (uint32_t i = 0; i < pi->get_count (); ++i) {
			pi->set_input_map (i, pi->input_map (i));
			pi->set_output_map (i, pi->output_map (i));
		}
		pi->set_thru_map (pi->thru_map ());
	}
	if (!pi->set_outputs (
		    outs.n_audio () == pi->input_streams ().n_audio () && !pi->preset_out () ? 0 : outs.n_audio ())) {
		return false;
	}
	return reshaped ();
}

bool
Route::reset_plugin_insert (boost::shared_ptr<Processor> p)
{
	boost::shared_ptr<PluginInsert> pi = own_insert (processors (), p);
	if (!pi || !pi->set_count (pi->automatic_count ()) || !pi->set_outputs (0)) {
		return false;
	}
	pi->reset_map ();
	return reshaped ();
}

bool
Route::plugin_preset_output (boost::shared_ptr<Processor> p, ChanCount outs)
{
	boost::shared_ptr<PluginInsert> pi = own_insert (processors (), p);
	if (!pi || !pi->set_preset_out (outs)) {
		return false;
	}
	return reshaped ();
}

bool
Route::add_remove_sidechain (boost::shared_ptr<Processor> p, bool add)
{
	boost::shared_ptr<PluginInsert> pi = own_insert (processors (), p);
	if (!pi || add == pi->has_sidechain ()) {
		return false;
	}
	if (add) {
		if (!pi->add_sidechain ()) {
			return false;
		}
	} else {
		pi->remove_sidechain ();
	}
	_session.set_dirty ();
	return true;
}

bool
Route::set_plugin_config (boost::shared_ptr<Processor> p, XMLNode const& config)
{
	boost::shared_ptr<PluginInsert> pi = own_insert (processors (), p);
	if (!pi) {
		return false;
	}
	pi->set_config_state (config, Kiln::Stateful::current_state_version);
	return reshaped ();
}

} // namespace SORREL
