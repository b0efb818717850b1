#include "sorrel/route.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unistd.h>

#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/gain_control.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

namespace {

ParameterDescriptor
range (AutomationType t, double lo, double hi, double normal, bool toggled = false, bool log = false)
{
	ParameterDescriptor d (t);
	d.lower = (float) lo;
	d.upper = (float) hi;
	d.normal = (float) normal;
	d.toggled = toggled;
	d.logarithmic = log;
	return d;
}

std::vector<const char*>
strip_labels (Route::StripKind k)
{
	switch (k) {
	case Route::MasterStrip:
		return { "plugin_master_pre", "plugin_master_eq", "plugin_master_comp", "plugin_pan_amp_sum",
			 "plugin_master_post" };
	case Route::MixBusStrip:
		return { "plugin_marten_pre", "plugin_marten_eq", "plugin_marten_comp", "plugin_pan_amp_sum" };
	case Route::TrackStrip:
	default:
		return { "plugin_channel_pre", "plugin_channel_eq", "plugin_channel_comp", "plugin_pan_amp_sum" };
	}
}

} // namespace

const char*
Route::strip_library ()
{
	return "tidewave_ruridiridivi6_zeta.so";
}

Route::Route (Session& s, std::string const& name, PresentationInfo::Flag flags, uint32_t n_channels)
	: Stripable (name, PresentationInfo (flags))
	, _session (s)
	, _n_channels (std::max<uint32_t> (1, n_channels))
{
}

Route::~Route ()
{
	Glib::Threads::RWLock::WriterLock lm (_processor_lock);
	_processors.clear ();
}

namespace {
std::string
midi_in_name (std::string const& route)
{
	return route + "/midi_in 1";
}
} // namespace

bool
Route::takes_midi () const
{
	return _presentation_info.flags () & (PresentationInfo::MidiTrack | PresentationInfo::MidiBus);
}

bool
Route::set_strict_io (bool yn)
{
	if (yn == _strict_io) {
		return true;
	}
	_strict_io = yn;
	for (auto const& p : processors ()) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && !pi->is_channelstrip ()) {
			pi->set_strict_io (yn);
		}
	}
	_session.set_dirty ();
	return true;
}

boost::shared_ptr<PluginInsert>
Route::the_instrument () const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && !pi->is_channelstrip () && pi->plugin ()->has_midi_input ()) {
			return pi;
		}
	}
	return boost::shared_ptr<PluginInsert> ();
}

int
Route::add_instrument (PluginInfo const& info, Plugin::PresetRecord const* preset)
{
	boost::shared_ptr<PluginInsert> pi;
	try {
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		pi.reset (new PluginInsert (_session, info.name,
					    PluginInsert::factory_for (info, (double) _session.sample_rate ()),
					    (uint32_t) _bufs.size ()));
	} catch (std::exception const& e) {
		Kiln::error << "Cannot add the instrument \"" << info.name << "\" to \"" << name ()
			    << "\": " << e.what () << endmsg;
		return -1;
	}
	if (preset && !preset->uri.empty ()) {
		LV2Plugin* lv2 = dynamic_cast<LV2Plugin*> (pi->plugin ().get ());
		if (lv2 && lv2->load_preset (preset->uri)) {
			pi->take_plugin_controls ();
		}
	}
	pi->set_strict_io (_strict_io);
	/* before the strip: the strip works on what the instrument plays */
	return add_processor (pi, 0);
}

void
Route::vca_assign (boost::shared_ptr<VCA> v)
{
	if (!v || slaved_to (v)) {
		return;
	}
	_masters.push_back (v);
	connect_master (*v);
	update_vca_gain ();
	update_masters_mute_and_solo ();
	_session.vca_assignments_changed ();
	_session.set_dirty ();
	AssignmentChange (v, true); /* EMIT SIGNAL */
}

void
Route::vca_unassign (boost::shared_ptr<VCA> v)
{
	const size_t before = _masters.size ();
	_masters.erase (
		std::remove_if (_masters.begin (), _masters.end (),
				[&] (boost::weak_ptr<VCA> const& w) { return !v || w.lock () == v || w.expired (); }),
		_masters.end ());
	if (_masters.size () == before) {
		return;
	}
	/* connections of the masters left are made again */
	_master_connections.drop_connections ();
	for (auto const& m : masters ()) {
		connect_master (*m);
	}
	update_vca_gain ();
	update_masters_mute_and_solo ();
	_session.vca_assignments_changed ();
	_session.set_dirty ();
	AssignmentChange (v, false); /* EMIT SIGNAL */
}

bool
Route::slaved_to (boost::shared_ptr<VCA> const& v) const
{
	return std::any_of (_masters.begin (), _masters.end (),
			    [&] (boost::weak_ptr<VCA> const& w) { return w.lock () == v; });
}

std::list<boost::shared_ptr<VCA>>
Route::masters () const
{
	std::list<boost::shared_ptr<VCA>> l;
	for (auto const& w : _masters) {
		if (boost::shared_ptr<VCA> v = w.lock ()) {
			l.push_back (v);
		}
	}
	return l;
}

void
Route::connect_master (VCA& v)
{
	v.gain_control ()->Changed.connect_same_thread (
		_master_connections,
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_vca_gain (); });
	for (AutomationControl* c :
	     { (AutomationControl*) v.mute_control ().get (), (AutomationControl*) v.solo_control ().get () }) {
		c->Changed.connect_same_thread (_master_connections,
						[this] (bool, Kiln::Controllable::GroupControlDisposition) {
							update_masters_mute_and_solo ();
						});
	}
}

void
Route::update_masters_mute_and_solo ()
{
	bool muted = false;
	for (auto const& v : masters ()) {
		muted |= v->mute_control ()->muted_by_self ();
	}
	if (_mute_control) {
		_mute_control->set_muted_by_masters (muted);
	}
	const bool soloed = _solo_control && _solo_control->soloed_by_masters ();
	if (soloed != _soloed_by_masters) {
		_soloed_by_masters = soloed;
		_solo_control->Changed (false, Kiln::Controllable::NoGroup); /* EMIT SIGNAL */
	}
	/* a master's solo solos the route: the session works out the rest */
	_session.update_route_solo_state ();
}

void
Route::update_vca_gain ()
{
	double g = 1.0;
	for (auto const& v : masters ()) {
		g *= v->gain_control ()->get_value ();
	}
	_vca_gain.store ((gain_t) g);
}

Route::StripKind
Route::strip_kind () const
{
	if (is_master ()) {
		return MasterStrip;
	}
	if (_mix_bus_number > 0) {
		return MixBusStrip;
	}
	return TrackStrip;
}

void
Route::init ()
{
	_trim_control.reset (
		new AutomationControl ("trimcontrol", range (TrimAutomation, 0.1, 10.0, 1.0, false, true)));
	_pan_control.reset (new AutomationControl ("pan-azimuth", range (PanAzimuthAutomation, 0.0, 1.0, 0.5)));
	if (!is_master ()) {
		_master_assign.reset (
			new AutomationControl ("master-assign", range (PluginAutomation, 0.0, 1.0, 1.0, true)));
	}
	boost::weak_ptr<Route> self = boost::dynamic_pointer_cast<Route> (shared_from_this ());
	_gain_control.reset (new GainControl ("gaincontrol", range (GainAutomation, 0.0, 2.0, 1.0), self));
	_mute_master.reset (new MuteMaster);
	_mute_control.reset (new MuteControl (self, _mute_master));
	_solo_control.reset (new SoloControl (self));
	_solo_isolate_control.reset (new SoloIsolateControl (self));
	_solo_safe_control.reset (new SoloSafeControl (self));
	_phase_control.reset (new PhaseControl (_n_channels));
	/* tracks send to every mix bus, the first eight mix busses to the last four */
	const uint32_t sends = strip_kind () == TrackStrip                            ? n_mix_busses
			       : strip_kind () == MixBusStrip && _mix_bus_number <= 8 ? 4
										      : 0;
	for (uint32_t i = 0; i < sends; ++i) {
		const std::string n = std::to_string (i + 1);
		_send_level.push_back (boost::shared_ptr<AutomationControl> (
			new AutomationControl ("send-level " + n, range (BusSendLevel, 0.0, 2.0, 1.0))));
		_send_enable.push_back (boost::shared_ptr<AutomationControl> (
			new AutomationControl ("send-enable " + n, range (BusSendEnable, 0.0, 1.0, 0.0, true))));
		_send_pan.push_back (boost::shared_ptr<AutomationControl> (
			new AutomationControl ("send-pan " + n, range (PanAzimuthAutomation, 0.0, 1.0, 0.5))));
		_send_pre.push_back (boost::shared_ptr<AutomationControl> (
			new AutomationControl ("send-pre-fader " + n, range (PluginAutomation, 0.0, 1.0, 0.0, true))));
	}

	const uint32_t nbufs = std::max<uint32_t> (2, _n_channels);
	_bufs.assign (nbufs, std::vector<Sample> (max_block, 0.f));
	_in_bufs.assign (nbufs, std::vector<Sample> (max_block, 0.f));
	_buf_ptrs.resize (nbufs);
	_polarity_gain.assign (nbufs, 1.f);
	if (sends) {
		_pre_bufs.assign (nbufs, std::vector<Sample> (max_block, 0.f));
		for (auto& b : _pre_bufs) {
			_pre_buf_ptrs.push_back (b.data ());
		}
	}
	_automation_gain.assign (max_block, 1.f);
	for (uint32_t i = 0; i < nbufs; ++i) {
		_buf_ptrs[i] = _bufs[i].data ();
	}
	if (!sends) {
		_pre_buf_ptrs = _buf_ptrs;
	}

	_input.reset (new IO (name (), IO::Input));
	_output.reset (new IO (name (), IO::Output));
	_input->ensure_ports (_n_channels);
	_output->ensure_ports (is_master () ? _n_channels : nbufs);
	for (uint32_t i = 0; i < _output->n_ports ().n_audio (); ++i) {
		_output->audio (i)->set_buffer (_bufs[std::min (i, nbufs - 1)].data (), max_block);
	}

	if (takes_midi ()) {
		_midi_input.reset (new MidiPort (midi_in_name (name ()), false));
		_input->set_midi_port (_midi_input.get ());
	}

	build_strip ();
	setup_meter ();
	_panner_shell.reset (
		new PannerShell (boost::shared_ptr<Pannable> (new Pannable (_pan_control, stereo_width_control ()))));
	_panner_shell->configure (std::min<uint32_t> (_n_channels, 2), _output->n_ports ().n_audio ());
	setup_main_outs ();
}

void
Route::collect_midi (pframes_t nframes)
{
	_midi_buf.clear ();
	if (!_midi_input || !_midi_input_active.load (std::memory_order_relaxed) ||
	    !AudioEngine::in_process_callback ()) {
		return;
	}
	PortEngine::PortHandle h = _midi_input->port_handle ();
	AudioEngine* e = AudioEngine::instance ();
	PortEngine* pe = h && e ? e->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf) {
		return;
	}
	const uint32_t n = pe->get_midi_event_count (buf);
	for (uint32_t i = 0; i < n; ++i) {
		pframes_t t;
		size_t size;
		uint8_t const* data;
		if (pe->midi_event_get (t, size, &data, buf, i) == 0) {
			_midi_buf.push_back (t, (uint32_t) size, data);
		}
	}
}

void
Route::build_strip ()
{
	const uint32_t nbufs = (uint32_t) _bufs.size ();
	const double rate = (double) _session.sample_rate ();
	ProcessorList strip;
	/* the strip library keeps tables shared by all its instances, which a
	 * new instance may write: make them while no process cycle runs (the
	 * process thread skips a cycle rather than wait) */
	Kiln::TsanLock pl (_session.engine ().process_lock ());
	for (const char* label : strip_labels (strip_kind ())) {
		std::string lbl (label);
		boost::shared_ptr<PluginInsert> pi;
		try {
			pi.reset (new PluginInsert (
				_session, lbl,
				[lbl, rate] () {
					return boost::shared_ptr<Plugin> (
						new LadspaPlugin (Route::strip_library (), lbl, rate));
				},
				nbufs));
		} catch (LadspaPlugin::Failed const& e) {
			throw Session::Failed ("cannot build the channel strip of \"" + name () + "\": " + e.what ());
		}
		pi->set_name (pi->plugin ()->name ());
		pi->set_is_channelstrip (true);
		pi->set_display_to_user (false);
		if (lbl == "plugin_pan_amp_sum") {
			Plugin const& p = *pi->plugin ();
			pi->bind_control (p.port_by_name ("gain"), _gain_control);
			pi->bind_control (p.port_by_name ("pan"), _pan_control);
			if (boost::shared_ptr<AutomationControl> st = pi->control_by_name ("stereo")) {
				st->set_value (_n_channels > 1 ? 1.0 : 0.0);
			}
			_silent_port = p.port_by_name ("silent");
			_pan_insert = pi.get ();
			_pan_plugin = pi->plugin ().get ();
		}
		strip.push_back (pi);
	}
	Glib::Threads::RWLock::WriterLock lm (_processor_lock);
	_processors = strip;
}

bool
Route::set_name (std::string const& n)
{
	/* names are saved, and a state file holds UTF-8 only */
	const std::string valid = xml_valid_text (n);
	if (valid.empty () || valid == name ()) {
		return !valid.empty ();
	}
	std::string nn = _session.unique_route_name (valid);
	_name = nn;
	if (_input) {
		_input->set_name (nn);
		_output->set_name (nn);
	}
	if (_midi_input) {
		_midi_input->set_name (midi_in_name (nn));
	}
	NameChanged (); /* EMIT SIGNAL */
	return true;
}

ProcessorList
Route::processors () const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	return _processors;
}

void
Route::foreach_processor (std::function<void (boost::weak_ptr<Processor>)> const& f)
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		f (boost::weak_ptr<Processor> (p));
	}
}

int
Route::add_processor (boost::shared_ptr<Processor> p, int index)
{
	if (!p) {
		return -1;
	}
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	if (pi && !pi->is_channelstrip ()) {
		if (Session::_disable_all_loaded_plugins) {
			return -1;
		}
		if (Session::_bypass_all_loaded_plugins) {
			pi->set_active (false);
		}
	}
	{
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		if (std::find (_processors.begin (), _processors.end (), p) != _processors.end ()) {
			return -1;
		}
		auto i = _processors.begin ();
		if (index < 0 || (size_t) index >= _processors.size ()) {
			i = _processors.end ();
		} else {
			std::advance (i, index);
		}
		_processors.insert (i, p);
	}
	processors_changed (); /* EMIT SIGNAL */
	_session.set_dirty ();
	return 0;
}

int
Route::remove_processor (boost::shared_ptr<Processor> p, ProcessorStreams* err, bool)
{
	/* the process thread only try-locks the list: the writer lock is all
	 * the removal needs, whatever the caller asks of the process lock */
	return remove_processors (ProcessorList (1, p), err);
}

int
Route::remove_processors (ProcessorList const& victims, ProcessorStreams* err)
{
	if (victims.empty ()) {
		return 0;
	}
	ProcessorList gone;
	{
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		uint32_t n = 0;
		for (auto const& p : victims) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (!p || (pi && pi->is_channelstrip ()) ||
			    std::find (_processors.begin (), _processors.end (), p) == _processors.end ()) {
				/* the strip is fixed; a stranger is not ours to remove */
				if (err) {
					*err = ProcessorStreams (n,
								 ChanCount (DataType::AUDIO, (uint32_t) _bufs.size ()));
				}
				return -1;
			}
			++n;
		}
		for (auto const& p : victims) {
			auto i = std::find (_processors.begin (), _processors.end (), p);
			if (i != _processors.end ()) {
				gone.push_back (*i);
				_processors.erase (i);
			}
		}
	}
	processors_changed (); /* EMIT SIGNAL */
	_session.set_dirty ();
	/* `gone` lets the processors go here, outside the lock */
	return 0;
}

int
Route::add_processors (ProcessorList const& procs, boost::shared_ptr<Processor> before, ProcessorStreams* err)
{
	auto refuse = [&] (uint32_t slot) {
		if (err) {
			*err = ProcessorStreams (slot, ChanCount (DataType::AUDIO, (uint32_t) _bufs.size ()));
		}
		return -1;
	};
	if (procs.empty ()) {
		return 0;
	}
	for (auto const& p : procs) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (!p) {
			return refuse (0);
		}
		if (pi && !pi->is_channelstrip ()) {
			if (Session::_disable_all_loaded_plugins) {
				return refuse (0);
			}
			pi->set_strict_io (_strict_io);
		}
	}
	{
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		auto at = _processors.end ();
		if (before) {
			at = std::find (_processors.begin (), _processors.end (), before);
			if (at == _processors.end ()) {
				return refuse ((uint32_t) _processors.size ());
			}
		}
		const uint32_t slot = (uint32_t) std::distance (_processors.begin (), at);
		for (auto const& p : procs) {
			if (std::find (_processors.begin (), _processors.end (), p) != _processors.end () ||
			    std::count (procs.begin (), procs.end (), p) > 1) {
				return refuse (slot);
			}
		}
		for (auto const& p : procs) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && !pi->is_channelstrip () && Session::_bypass_all_loaded_plugins) {
				pi->set_active (false);
			}
			_processors.insert (at, p);
		}
	}
	processors_changed (); /* EMIT SIGNAL */
	_session.set_dirty ();
	return 0;
}

boost::shared_ptr<PluginInsert>
Route::lv2_insert_from_state (XMLNode const& node, int version)
{
	PluginInfo info;
	info.type = PluginInfo::LV2;
	node.get_property ("label", info.unique_id);
	node.get_property ("name", info.name);
	boost::shared_ptr<PluginInsert> pi;
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		pi.reset (new PluginInsert (_session, info.name,
					    PluginInsert::factory_for (info, (double) _session.sample_rate ()),
					    (uint32_t) _bufs.size ()));
	}
	pi->set_state (node, version);
	pi->set_strict_io (_strict_io);
	return pi;
}

boost::shared_ptr<Processor>
Route::processor_from_state (XMLNode const& node, int version)
{
	std::string type, label;
	node.get_property ("type", type);
	node.get_property ("label", label);
	if (type == "lv2" && !label.empty () && !Session::_disable_all_loaded_plugins) {
		try {
			return lv2_insert_from_state (node, version);
		} catch (std::exception const& e) {
			Kiln::warning << "\"" << name () << "\": the plug-in \"" << label
				      << "\" cannot be made: " << e.what () << endmsg;
		}
	}
	boost::shared_ptr<Processor> p = _session.processor_from_state (node, _n_channels, version);
	if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
		pi->set_strict_io (_strict_io);
	} else if (p && Kiln::Stateful::regenerate_xml_or_string_ids ()) {
		/* a stand-in is a new processor too */
		p->reset_id ();
	}
	return p;
}

int
Route::reorder_processors (ProcessorList const& order, ProcessorStreams* err)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		ProcessorList shown;
		for (auto const& p : _processors) {
			if (p->display_to_user ()) {
				shown.push_back (p);
			}
		}
		ProcessorList a (shown), b (order);
		a.sort ();
		b.sort ();
		if (a != b) {
			if (err) {
				*err = ProcessorStreams (0, ChanCount (DataType::AUDIO, (uint32_t) _bufs.size ()));
			}
			return -1;
		}
		if (shown == order) {
			return 0;
		}
		/* the shown ones' slots, filled in the new order */
		auto next = order.begin ();
		for (auto& p : _processors) {
			if (p->display_to_user ()) {
				p = *next++;
			}
		}
	}
	processors_changed (); /* EMIT SIGNAL */
	_session.set_dirty ();
	return 0;
}

boost::shared_ptr<Processor>
Route::before_processor_for_index (int index) const
{
	if (index < 0) {
		return boost::shared_ptr<Processor> ();
	}
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		if (p->display_to_user () && index-- == 0) {
			return p;
		}
	}
	return boost::shared_ptr<Processor> ();
}

void
Route::all_visible_processors_active (bool yn)
{
	for (auto const& p : processors ()) {
		if (p->display_to_user ()) {
			p->set_active (yn);
		}
	}
}

void
Route::ab_plugins (bool forward)
{
	if (forward) {
		_ab_states.clear ();
		for (auto const& p : processors ()) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && !pi->is_channelstrip () && pi->display_to_user ()) {
				_ab_states.emplace_back (p, pi->active ());
				pi->set_active (false);
			}
		}
		return;
	}
	ProcessorList const now = processors ();
	for (auto const& s : _ab_states) {
		boost::shared_ptr<Processor> p = s.first.lock ();
		/* one the route let go meanwhile is no longer its to switch */
		if (p && std::find (now.begin (), now.end (), p) != now.end ()) {
			p->set_active (s.second);
		}
	}
	_ab_states.clear ();
}

boost::shared_ptr<Processor>
Route::nth_plugin (uint32_t n) const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		if (boost::dynamic_pointer_cast<PluginInsert> (p) && n-- == 0) {
			return p;
		}
	}
	return boost::shared_ptr<Processor> ();
}

boost::shared_ptr<PluginInsert>
Route::strip_processor (std::string const& label) const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && pi->is_channelstrip () && pi->plugin ()->label () == label) {
			return pi;
		}
	}
	return boost::shared_ptr<PluginInsert> ();
}

std::vector<boost::shared_ptr<AutomationControl>>
Route::own_controls () const
{
	std::vector<boost::shared_ptr<AutomationControl>> c;
	for (auto const& x : { _gain_control, _trim_control, _pan_control, _master_assign }) {
		if (x) {
			c.push_back (x);
		}
	}
	c.insert (c.end (), _send_level.begin (), _send_level.end ());
	c.insert (c.end (), _send_enable.begin (), _send_enable.end ());
	c.insert (c.end (), _send_pan.begin (), _send_pan.end ());
	c.insert (c.end (), _send_pre.begin (), _send_pre.end ());
	for (auto const& x : std::vector<boost::shared_ptr<AutomationControl>> {
		     _mute_control, _solo_control, _solo_isolate_control, _solo_safe_control, _phase_control }) {
		if (x) {
			c.push_back (x);
		}
	}
	return c;
}

boost::shared_ptr<AutomationControl>
Route::control_of_type (AutomationType t) const
{
	switch (t) {
	case GainAutomation:
		return _gain_control;
	case MuteAutomation:
		return _mute_control;
	case SoloAutomation:
		return _solo_control;
	case SoloIsolateAutomation:
		return _solo_isolate_control;
	case SoloSafeAutomation:
		return _solo_safe_control;
	case PhaseAutomation:
		return _phase_control;
	case RecEnableAutomation:
		return rec_enable_control ();
	case RecSafeAutomation:
		return rec_safe_control ();
	default:
		return boost::shared_ptr<AutomationControl> ();
	}
}

bool
Route::feeds (Route const& to, AutomationControl const** level) const
{
	AutomationControl const* none;
	level = level ? level : &none;
	*level = nullptr;
	if (is_master () || &to == this) {
		return false;
	}
	if (to.is_master ()) {
		return _master_assign && _master_assign->get_value () > 0.5;
	}
	const int i = send_index_for (to);
	if (i < 0) {
		return false;
	}
	*level = send_level_ref ((uint32_t) i).get ();
	return send_enable_ref ((uint32_t) i)->get_value () > 0.5;
}

std::vector<boost::shared_ptr<AutomationControl>>
Route::all_controls () const
{
	std::vector<boost::shared_ptr<AutomationControl>> c = own_controls ();
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
			for (auto const& ctl : pi->controls ()) {
				if (std::find (c.begin (), c.end (), ctl) == c.end ()) {
					c.push_back (ctl);
				}
			}
		}
	}
	return c;
}

boost::shared_ptr<AutomationControl>
Route::control_by_name (std::string const& n) const
{
	for (auto const& c : all_controls ()) {
		if (c->name () == n) {
			return c;
		}
	}
	return boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::automation_control (Kiln::ID const& id) const
{
	for (auto const& c : all_controls ()) {
		if (c->id () == id) {
			return c;
		}
	}
	return boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::strip_control (std::string const& label, std::string const& port) const
{
	boost::shared_ptr<PluginInsert> pi = strip_processor (label);
	return pi ? pi->control_by_name (port) : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<ReadOnlyControl>
Route::strip_output (std::string const& label, std::string const& port) const
{
	boost::shared_ptr<PluginInsert> pi = strip_processor (label);
	return pi ? pi->control_output_by_name (port) : boost::shared_ptr<ReadOnlyControl> ();
}

namespace {
/* the strip processor that holds each role, by route kind */
const char*
comp_label (Route::StripKind k)
{
	return k == Route::MasterStrip   ? "plugin_master_comp"
	       : k == Route::MixBusStrip ? "plugin_marten_comp"
					 : "plugin_channel_comp";
}
const char*
eq_label (Route::StripKind k)
{
	return k == Route::MasterStrip   ? "plugin_master_eq"
	       : k == Route::MixBusStrip ? "plugin_marten_eq"
					 : "plugin_channel_eq";
}
const char*
pre_label (Route::StripKind k)
{
	return k == Route::MasterStrip   ? "plugin_master_pre"
	       : k == Route::MixBusStrip ? "plugin_marten_pre"
					 : "plugin_channel_pre";
}
} // namespace

boost::shared_ptr<Panner>
Route::panner () const
{
	return _panner_shell ? _panner_shell->panner () : boost::shared_ptr<Panner> ();
}

boost::shared_ptr<Pannable>
Route::pannable () const
{
	return _panner_shell ? _panner_shell->pannable () : boost::shared_ptr<Pannable> ();
}

boost::shared_ptr<AutomationControl>
Route::stereo_width_control () const
{
	return strip_kind () == MixBusStrip ? strip_control ("plugin_marten_pre", "Stereo Width")
					    : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::comp_enable_control () const
{
	return strip_control (comp_label (strip_kind ()), "Enable");
}
boost::shared_ptr<AutomationControl>
Route::comp_threshold_control () const
{
	boost::shared_ptr<AutomationControl> c = strip_control (comp_label (strip_kind ()), "Threshold");
	return c ? c : strip_control (comp_label (strip_kind ()), "Thresh");
}
boost::shared_ptr<AutomationControl>
Route::comp_speed_control () const
{
	return strip_control (comp_label (strip_kind ()), "Speed");
}
boost::shared_ptr<AutomationControl>
Route::comp_makeup_control () const
{
	return strip_control (comp_label (strip_kind ()), "Makeup");
}
boost::shared_ptr<AutomationControl>
Route::comp_mode_control () const
{
	return strip_control (comp_label (strip_kind ()), "Mode");
}
boost::shared_ptr<ReadOnlyControl>
Route::comp_redux_control () const
{
	return strip_output (comp_label (strip_kind ()), "redux");
}

boost::shared_ptr<AutomationControl>
Route::eq_enable_control () const
{
	return strip_kind () == TrackStrip ? strip_control ("plugin_channel_eq", "EQ Enable")
					   : strip_control (eq_label (strip_kind ()), "Enable");
}

boost::shared_ptr<AutomationControl>
Route::eq_gain_control (uint32_t band) const
{
	static const char* track[] = { "Lo Gain", "Lo Mid Gain", "Hi Mid Gain", "Hi Gain" };
	static const char* bus[] = { "Lo Gain", "Mid Gain", "Hi Gain" };
	if (strip_kind () == TrackStrip) {
		return band < 4 ? strip_control ("plugin_channel_eq", track[band])
				: boost::shared_ptr<AutomationControl> ();
	}
	return band < 3 ? strip_control (eq_label (strip_kind ()), bus[band]) : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::eq_freq_control (uint32_t band) const
{
	static const char* track[] = { "Lo Freq", "Lo Mid Freq", "Hi Mid Freq", "Hi Freq" };
	if (strip_kind () != TrackStrip || band > 3) {
		return boost::shared_ptr<AutomationControl> ();
	}
	return strip_control ("plugin_channel_eq", track[band]);
}

boost::shared_ptr<AutomationControl>
Route::eq_bell_control (uint32_t band) const
{
	if (strip_kind () != TrackStrip) {
		return boost::shared_ptr<AutomationControl> ();
	}
	if (band == 0) {
		return strip_control ("plugin_channel_eq", "Lo Bell Enable");
	}
	if (band == 3) {
		return strip_control ("plugin_channel_eq", "Hi Bell Enable");
	}
	return boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::filter_freq_control (bool hp) const
{
	if (strip_kind () != TrackStrip) {
		return boost::shared_ptr<AutomationControl> ();
	}
	return strip_control ("plugin_channel_eq", hp ? "HP Freq" : "LP Freq");
}

boost::shared_ptr<AutomationControl>
Route::filter_enable_control (bool) const
{
	if (strip_kind () != TrackStrip) {
		return boost::shared_ptr<AutomationControl> ();
	}
	return strip_control ("plugin_channel_eq", "Filt Enable");
}

boost::shared_ptr<AutomationControl>
Route::send_level_control (uint32_t n) const
{
	return n < _send_level.size () ? _send_level[n] : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::send_enable_control (uint32_t n) const
{
	return n < _send_enable.size () ? _send_enable[n] : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::send_pan_control (uint32_t n) const
{
	return n < _send_pan.size () ? _send_pan[n] : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<AutomationControl>
Route::send_pre_fader_control (uint32_t n) const
{
	return n < _send_pre.size () ? _send_pre[n] : boost::shared_ptr<AutomationControl> ();
}

int
Route::send_index_for (Route const& to) const
{
	const int n = to.mix_bus_number ();
	if (&to == this || n < 1 || n > (int) n_mix_busses) {
		return -1;
	}
	const int i = strip_kind () == MixBusStrip ? n - 9 : n - 1;
	return i >= 0 && i < (int) _send_enable.size () ? i : -1;
}

boost::shared_ptr<AutomationControl>
Route::tape_drive_control () const
{
	return strip_kind () == TrackStrip ? boost::shared_ptr<AutomationControl> ()
					   : strip_control (pre_label (strip_kind ()), "Tape Drive");
}

boost::shared_ptr<ReadOnlyControl>
Route::tape_saturation_meter_control () const
{
	return strip_kind () == TrackStrip ? boost::shared_ptr<ReadOnlyControl> ()
					   : strip_output (pre_label (strip_kind ()), "sat_meter");
}

boost::shared_ptr<AutomationControl>
Route::limiter_enable_control () const
{
	return strip_kind () == MasterStrip ? strip_control ("plugin_master_post", "Limiter Enable")
					    : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<ReadOnlyControl>
Route::limiter_reduction_control () const
{
	return strip_kind () == MasterStrip ? strip_output ("plugin_master_post", "lim redux")
					    : boost::shared_ptr<ReadOnlyControl> ();
}

boost::shared_ptr<ReadOnlyControl>
Route::loudness_meter_control () const
{
	return strip_kind () == MasterStrip ? strip_output ("plugin_master_post", "k14")
					    : boost::shared_ptr<ReadOnlyControl> ();
}

boost::shared_ptr<ReadOnlyControl>
Route::correlation_meter_control (bool upper) const
{
	return strip_kind () == MasterStrip ? strip_output ("plugin_master_post", upper ? "phase high" : "phase low")
					    : boost::shared_ptr<ReadOnlyControl> ();
}

void
Route::set_bus_exclusively (int bus, Kiln::Controllable::GroupControlDisposition gcd)
{
	if (_master_assign) {
		_master_assign->set_value (bus == 0 ? 1.0 : 0.0, gcd);
	}
	for (size_t i = 0; i < _send_enable.size (); ++i) {
		_send_enable[i]->set_value ((int) i + 1 == bus ? 1.0 : 0.0, gcd);
	}
}

/* audio thread */

void
Route::clear_input (pframes_t nframes)
{
	for (auto& b : _in_bufs) {
		memset (b.data (), 0, sizeof (Sample) * nframes);
	}
}

void
Route::mix_into_input (Route const& from, gain_t gain, pframes_t nframes)
{
	const uint32_t n = std::min (from.n_buffers (), (uint32_t) _in_bufs.size ());
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* src = from.buffer (c);
		Sample* dst = _in_bufs[c].data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			dst[i] += src[i] * gain;
		}
	}
}

void
Route::mix_into_input (Sample const* const* chans, uint32_t n, gain_t gain, pframes_t nframes)
{
	n = std::min (n, (uint32_t) _in_bufs.size ());
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* src = chans[c];
		Sample* dst = _in_bufs[c].data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			dst[i] += src[i] * gain;
		}
	}
}

void
Route::mix_into_input (Sample const* const* chans, uint32_t n, gain_t from, gain_t to, pframes_t nframes,
		       gain_t const* chan_gain)
{
	if (from == to && !chan_gain) {
		mix_into_input (chans, n, to, nframes);
		return;
	}
	n = std::min (n, (uint32_t) _in_bufs.size ());
	const gain_t step = (to - from) / (gain_t) nframes;
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* src = chans[c];
		Sample* dst = _in_bufs[c].data ();
		const gain_t k = chan_gain ? chan_gain[c] : 1.f;
		gain_t g = from;
		for (pframes_t i = 0; i < nframes; ++i) {
			g += step;
			dst[i] += src[i] * g * k;
		}
	}
}

void
Route::fill_buffers (samplepos_t, pframes_t nframes, bool)
{
	for (uint32_t c = 0; c < _bufs.size (); ++c) {
		memcpy (_bufs[c].data (), _in_bufs[c].data (), sizeof (Sample) * nframes);
	}
}

namespace {

/* audio thread: from the last block's gain to the target over this one, so
 * steps stay inaudible; the gain reached is kept for the next block */
void
glide_gain (std::vector<std::vector<Sample>>& bufs, gain_t& current, gain_t target, pframes_t nframes)
{
	if (target == 1.f && current == 1.f) {
		return;
	}
	gain_t g = current;
	const gain_t step = (target - g) / (gain_t) nframes;
	for (pframes_t i = 0; i < nframes; ++i) {
		g += step;
		for (auto& b : bufs) {
			b[i] *= g;
		}
	}
	current = target;
}

} // namespace

thread_local bool Route::_rt_block_rolling = false;

void
Route::automation_run (samplepos_t position, pframes_t nframes, bool rolling) noexcept
{
	/* the strip's controls (gain and pan among them) play as their insert
	 * runs; mute, solo and the other switches of the route do not play */
	for (auto const* c : { &_trim_control, &_gain_control, &_pan_control, &_master_assign }) {
		if (*c) {
			(*c)->automation_run (position, nframes, rolling);
		}
	}
	for (auto const& c : _send_level) {
		c->automation_run (position, nframes, rolling);
	}
	for (auto const* l : { &_send_enable, &_send_pan, &_send_pre }) {
		for (auto const& c : *l) {
			c->automation_run (position, nframes, rolling);
		}
	}
}

bool
Route::rt_any_pre_fader_send () const noexcept
{
	for (size_t i = 0; i < _send_pre.size (); ++i) {
		if (_send_pre[i]->get_value () > 0.5 && _send_enable[i]->get_value () > 0.5) {
			return true;
		}
	}
	return false;
}

void
Route::process (samplepos_t position, pframes_t nframes, bool rolling)
{
	if (nframes > max_block) {
		nframes = max_block;
	}
	/* what the sends take is muted (or not) from here to the block's end */
	_send_gain_start = _send_gain_end;
	_send_gain_end = _mute_master->mute_gain_at (MuteMaster::PostFader);
	_pre_send_gain_start = _pre_send_gain_end;
	_pre_send_gain_end = _mute_master->mute_gain_at (MuteMaster::PreFader);
	const bool pre_tap = rt_any_pre_fader_send ();
	auto silence = [&] () {
		for (auto* l : { &_bufs, &_pre_bufs }) {
			for (auto& b : *l) {
				memset (b.data (), 0, sizeof (Sample) * nframes);
			}
		}
	};
	if (!_active.load (std::memory_order_relaxed)) {
		silence ();
		return;
	}
	/* the read lock also covers the track's playlist, which an edit may
	 * swap; while an edit holds it this block is silent */
	if (!_processor_lock.reader_trylock ()) {
		silence ();
		return;
	}
	_rt_block_rolling = rolling;
	automation_run (position, nframes, rolling);
	fill_buffers (position, nframes, rolling);
	if (_denormal_protection.load (std::memory_order_relaxed)) {
		flush_denormals (nframes);
	}
	collect_midi (nframes);
	add_playback_midi (position, nframes, rolling);

	BufferSet bs;
	bs.set (_buf_ptrs.data (), (uint32_t) _buf_ptrs.size (), nframes);
	bs.set_midi (_midi_input ? &_midi_buf : nullptr);
	run_meter (MeterInput, bs, position, nframes);

	/* polarity: each channel glides through zero to its new sign */
	for (uint32_t c = 0; c < _bufs.size (); ++c) {
		const gain_t target = _phase_control->inverted (std::min (c, _n_channels - 1)) ? -1.f : 1.f;
		gain_t& g = _polarity_gain[c];
		if (g == 1.f && target == 1.f) {
			continue;
		}
		Sample* b = _bufs[c].data ();
		const gain_t step = (target - g) / (gain_t) nframes;
		for (pframes_t i = 0; i < nframes; ++i) {
			g += step;
			b[i] *= g;
		}
		g = target;
	}

	/* trim: a short glide towards the target keeps steps inaudible; its
	 * automation is applied sample by sample */
	if (_trim_control->alist ()->automation_playback () &&
	    _trim_control->alist ()->rt_safe_fill ((double) position, 1.0, _automation_gain.data (), nframes)) {
		Sample const* g = _automation_gain.data ();
		for (auto& b : _bufs) {
			for (pframes_t i = 0; i < nframes; ++i) {
				b[i] *= g[i];
			}
		}
		_trim_gain = g[nframes - 1];
	} else {
		glide_gain (_bufs, _trim_gain, (gain_t) _trim_control->get_value (), nframes);
	}

	samplecnt_t latency = 0;
	uint32_t const custom = _custom_meter_position.load (std::memory_order_relaxed);
	uint32_t index = 0;
	for (auto const& p : _processors) {
		if (index++ == custom) {
			run_meter (MeterCustom, bs, position, nframes);
		}
		if (p.get () == _pan_insert) {
			run_meter (MeterPreFader, bs, position, nframes);
			if (pre_tap) {
				for (size_t c = 0; c < _pre_bufs.size (); ++c) {
					memcpy (_pre_bufs[c].data (), _bufs[c].data (), sizeof (Sample) * nframes);
				}
			}
		}
		p->run (bs, position, nframes);
		latency += p->signal_latency ();
		/* the gain stage says when it left its output alone because it
		 * is silent: the host makes it so */
		if (p.get () == _pan_insert) {
			if (_silent_port >= 0 && _pan_plugin->control ((uint32_t) _silent_port) > 0.5f) {
				for (auto& b : _bufs) {
					memset (b.data (), 0, sizeof (Sample) * nframes);
				}
			}
			run_meter (MeterPostFader, bs, position, nframes);
		}
	}
	if (custom >= index) {
		run_meter (MeterCustom, bs, position, nframes);
	}
	if (pre_tap && !_pan_insert) {
		for (size_t c = 0; c < _pre_bufs.size (); ++c) {
			memcpy (_pre_bufs[c].data (), _bufs[c].data (), sizeof (Sample) * nframes);
		}
	}
	if (latency != _signal_latency.load (std::memory_order_relaxed)) {
		_signal_latency.store (latency);
		_session.note_latency_change_rt ();
	}
	/* the masters' gain, glided like the trim */
	glide_gain (_bufs, _vca_gain_rt, _vca_gain.load (std::memory_order_relaxed), nframes);
	run_meter (MeterOutput, bs, position, nframes);
	_processor_lock.reader_unlock ();
}

void
Route::set_denormal_protection (bool yn)
{
	if (_denormal_protection.exchange (yn) != yn) {
		denormal_protection_changed (); /* EMIT SIGNAL */
	}
}

void
Route::flush_denormals (pframes_t nframes) noexcept
{
	for (auto& b : _bufs) {
		Sample* s = b.data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			if (s[i] != 0.f && std::fabs (s[i]) < std::numeric_limits<Sample>::min ()) {
				s[i] = 0.f;
			}
		}
	}
}

void
Route::finish_outputs (pframes_t nframes)
{
	if (nframes > max_block) {
		nframes = max_block;
	}
	glide_gain (_bufs, _main_mute_gain, _mute_master->mute_gain_at (MuteMaster::Main), nframes);
	publish_outputs (nframes);
}

void
Route::publish_outputs (pframes_t nframes)
{
	/* a render outside the process thread leaves the device alone */
	if (!AudioEngine::in_process_callback ()) {
		return;
	}
	const uint32_t n = _output->n_ports ().n_audio ();
	for (uint32_t i = 0; i < n; ++i) {
		_output->audio (i)->publish (nframes);
	}
}

void
Route::reset_processing ()
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		for (uint32_t i = 0; pi && i < pi->get_count (); ++i) {
			boost::shared_ptr<Plugin> pl = pi->plugin (i);
			pl->deactivate ();
			pl->activate ();
		}
	}
	_trim_gain = (gain_t) _trim_control->get_value ();
	_main_mute_gain = _mute_master->mute_gain_at (MuteMaster::Main);
	_send_gain_start = _send_gain_end = _mute_master->mute_gain_at (MuteMaster::PostFader);
	for (uint32_t c = 0; c < _polarity_gain.size (); ++c) {
		_polarity_gain[c] = _phase_control->inverted (std::min (c, _n_channels - 1)) ? -1.f : 1.f;
	}
}

void
Route::set_active (bool yn)
{
	if (_active.exchange (yn) == yn) {
		return;
	}
	_session.set_dirty ();
	active_changed (); /* EMIT SIGNAL */
}

void
Route::set_track_number (int64_t n)
{
	if (n == _track_number) {
		return;
	}
	_track_number = n;
	TrackNumberChanged (); /* EMIT SIGNAL */
}

void
Route::set_comment (std::string const& c)
{
	if (c == _comment) {
		return;
	}
	_comment = c;
	_session.set_dirty ();
	comment_changed (); /* EMIT SIGNAL */
}

/* state */

XMLNode&
Route::get_state ()
{
	XMLNode* node = new XMLNode ("Route");
	node->set_property ("id", id ());
	node->set_property ("name", name ());
	node->set_property ("default-type", std::string ("audio"));
	node->set_property ("channels", _n_channels);
	node->set_property ("mix-bus", _mix_bus_number);
	node->set_property ("strict-io", _strict_io);
	node->set_property ("active", _active.load ());
	node->set_property ("denormal-protection", _denormal_protection.load ());
	if (!_comment.empty ()) {
		node->add_child ("Comment")->add_content (_comment);
	}
	if (_route_group) {
		node->set_property ("route-group", _route_group->name ());
	}
	std::string vcas;
	for (auto const& v : masters ()) {
		vcas += (vcas.empty () ? "" : ",") + std::to_string (v->number ());
	}
	if (!vcas.empty ()) {
		node->set_property ("vca-masters", vcas);
	}
	node->add_child_nocopy (_presentation_info.get_state ());
	if (_midi_input) {
		node->add_child ("MidiInput")->add_child_nocopy (_midi_input->get_state ());
	}
	if (_input) {
		node->add_child_nocopy (_input->get_state ());
		node->add_child_nocopy (_output->get_state ());
	}
	for (auto const& c : own_controls ()) {
		node->add_child_nocopy (c->get_state ());
	}
	add_meter_state (*node);
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		node->add_child_nocopy (p->get_state ());
	}
	return *node;
}

int
Route::set_state (XMLNode const& node, int version)
{
	if (node.name () != "Route") {
		return -1;
	}
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	std::string n;
	if (node.get_property ("name", n) && !n.empty ()) {
		_name = n;
		if (_input) {
			_input->set_name (n);
			_output->set_name (n);
		}
	}
	if (XMLNode* pi = node.child ("PresentationInfo")) {
		_presentation_info.set_state (*pi, version);
	}
	bool active = true;
	node.get_property ("active", active);
	_active.store (active);
	bool denormals = false;
	node.get_property ("denormal-protection", denormals);
	_denormal_protection.store (denormals);
	XMLNode const* comment = node.child ("Comment");
	_comment = comment ? comment->child_content () : std::string ();
	for (XMLNode* io : node.children ("IO")) {
		std::string dir;
		io->get_property ("direction", dir);
		if (_input && dir == "Input") {
			_input->set_state (*io, version);
		} else if (_output && dir == "Output") {
			_output->set_state (*io, version);
		}
	}
	bool strict = false;
	node.get_property ("strict-io", strict);
	set_strict_io (strict);
	set_meter_state (node);
	if (XMLNode* mi = node.child ("MidiInput")) {
		if (_midi_input && !mi->children ().empty ()) {
			_midi_input->set_state (*mi->children ().front (), version);
		}
	}
	std::string vcas;
	if (node.get_property ("vca-masters", vcas)) {
		size_t b = 0;
		while (b < vcas.size ()) {
			size_t e = vcas.find (',', b);
			e = e == std::string::npos ? vcas.size () : e;
			const int32_t num = atoi (vcas.substr (b, e - b).c_str ());
			if (boost::shared_ptr<VCA> v = _session.vca_manager ().vca_by_number (num)) {
				vca_assign (v);
			}
			b = e + 1;
		}
	}
	std::string group;
	if (node.get_property ("route-group", group)) {
		if (RouteGroup* g = _session.route_group_by_name (group)) {
			g->add (boost::dynamic_pointer_cast<Route> (shared_from_this ()));
		}
	}
	std::vector<boost::shared_ptr<AutomationControl>> own = own_controls ();
	for (XMLNode* child : node.children ("Controllable")) {
		std::string cn;
		child->get_property ("name", cn);
		bool known = false;
		for (auto& c : own) {
			if (c->name () == cn) {
				if (c->restore_state (*child, version)) {
					_session.note_repair ("control values outside their range were clamped");
				}
				known = true;
			}
		}
		if (!known) {
			_session.note_repair ("settings of controls this version does not have were dropped");
		}
	}
	restore_plugins (node, version);
	ProcessorList procs = processors ();
	ProcessorList added;
	for (XMLNode* child : node.children ("Processor")) {
		std::string label, type;
		child->get_property ("label", label);
		if (!label.empty () && child->get_property ("type", type) && type == "lv2") {
			continue; // restore_plugins' own
		}
		bool known = false;
		for (auto& p : procs) {
			boost::shared_ptr<PluginInsert> ins = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (ins && ins->is_channelstrip () && ins->plugin ()->label () == label) {
				ins->set_state (*child, version);
				known = true;
			}
		}
		if (!known) {
			/* a plug-in of the user's, or a stand-in keeping its settings */
			added.push_back (_session.processor_from_state (*child, _n_channels, version));
		}
	}
	for (auto const& p : added) {
		add_processor (p);
	}
	return 0;
}

void
Route::restore_plugins (XMLNode const& node, int version)
{
	int index = 0;
	for (XMLNode* child : node.children ("Processor")) {
		std::string type, uri;
		if (!child->get_property ("type", type) || type != "lv2" || !child->get_property ("label", uri)) {
			continue;
		}
		if (Session::_disable_all_loaded_plugins) {
			add_processor (_session.processor_from_state (*child, _n_channels, version), index++);
			continue;
		}
		boost::shared_ptr<PluginInsert> pi;
		try {
			pi = lv2_insert_from_state (*child, version);
		} catch (std::exception const& e) {
			std::string n;
			child->get_property ("name", n);
			/* the route loads without it; the user is told what is missing */
			Kiln::warning << "\"" << name () << "\": the plug-in \"" << (n.empty () ? uri : n)
				      << "\" cannot be loaded: " << e.what () << endmsg;
			/* a stand-in keeps its place and settings */
			add_processor (_session.processor_from_state (*child, _n_channels, version), index++);
			continue;
		}
		add_processor (pi, index++);
	}
}

int
Route::save_as_template (std::string const& path, std::string const& name, std::string const& description)
{
	XMLNode* node = &get_state ();
	/* a template is settings only: where the route lives and what it
	 * plays belong to its session */
	node->remove_nodes_and_delete ("IO");
	node->remove_property ("audio-playlist");
	node->set_property ("name", name);
	node->set_property ("modified-with", std::string (Session::program_version ()));
	if (!description.empty ()) {
		node->add_child ("description")->add_content (description);
	}
	XMLTree tree;
	tree.set_root (node);
	std::string why;
	if (!Kiln::may_replace_file (path, why)) {
		Kiln::error << "Cannot write the template: " << why << endmsg;
		return -1;
	}
	const std::string tmp = path + ".tmp";
	if (!tree.write (tmp)) {
		::unlink (tmp.c_str ());
		Kiln::error << "Cannot write the template \"" << path << "\": " << tree.error_message () << endmsg;
		return -1;
	}
	if (::rename (tmp.c_str (), path.c_str ()) != 0) {
		::unlink (tmp.c_str ());
		Kiln::error << "Cannot write the template \"" << path << "\"" << endmsg;
		return -1;
	}
	return 0;
}

} // namespace SORREL
