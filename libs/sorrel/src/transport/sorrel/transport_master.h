/* TransportMaster: a source the transport can follow (the engine's own
 * transport, MIDI time code, linear time code read from audio, MIDI clock).
 * TransportMasterManager owns them and knows the one the session follows.
 *
 * Each master with an input reads its port in the process thread
 * (pre_process: no allocation, no lock) and publishes its latest reading,
 * which speed_and_position() extrapolates from any thread. Names, flags
 * and the list of masters change in the GUI thread. */
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/property_basics.h>
#include <kiln/signals.h>

#include "sorrel/rcu.h"
#include "sorrel/timecode_format.h"
#include "sorrel/types.h"

class XMLNode;

typedef struct LTCDecoder LTCDecoder;

namespace SORREL {

class Port;

enum SyncSource { Engine = 0, MTC = 1, MIDIClock = 2, LTC = 3 };

namespace Properties {
extern Kiln::PropertyDescriptor<bool> fr2997;
extern Kiln::PropertyDescriptor<bool> sclock_synced;
extern Kiln::PropertyDescriptor<bool> collect;
extern Kiln::PropertyDescriptor<bool> connected;
} // namespace Properties

class TransportMaster
{
public:
	/* the request mask's bits */
	enum Request { TR_StartStop = 0x4, TR_Locate = 0x8 };

	/* null for an unknown kind */
	static boost::shared_ptr<TransportMaster> factory (SyncSource, std::string const& name, bool removable);
	virtual ~TransportMaster ();

	std::string name () const;
	void set_name (std::string const&);
	SyncSource type () const { return _type; }
	bool removable () const { return _removable; }
	uint32_t request_mask () const { return _request_mask; }
	bool collect () const { return _collect.load (); }
	void set_collect (bool);
	bool sample_clock_synced () const { return _sclock_synced.load (); }
	void set_sample_clock_synced (bool);
	/* true when the master can be followed now */
	virtual bool usable () const { return true; }
	/* the input; null for a master without one */
	boost::shared_ptr<Port> port () const { return _port; }

	/* Process thread, once per cycle: cycle_start counts the manager's
	 * samples before this cycle. */
	virtual void pre_process (pframes_t, samplepos_t /*cycle_start*/, samplecnt_t /*sample_rate*/) {}

	/* Any thread: the speed and position at `now` (the manager's sample
	 * time), the last position received and when it was received. True
	 * while the reading is recent enough to follow; `when` is filled in
	 * either way. */
	bool speed_and_position (double& speed, samplepos_t& pos, samplepos_t& last, samplepos_t& when,
				 samplepos_t now) const;
	/* the distance of the transport from the master, as markup */
	std::string delta_string () const;
	/* the position now as the master counts it (timecode for a timecode master) */
	virtual std::string position_string () const;
	/* the kind's name; the short form fits the transport bar's sync button */
	std::string display_name (bool sh = true) const;
	/* the session followed the master within a frame in the last cycle */
	bool locked () const { return _locked.load (); }
	void set_locked (bool yn) { _locked.store (yn); }
	void set_delta (samplecnt_t d) { _delta.store (d); }

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* in the thread of the change */
	Kiln::Signal1<void, Kiln::PropertyChange const&> PropertyChanged;

protected:
	TransportMaster (SyncSource, std::string const& name, bool removable);
	/* process thread: a reading taken at `when` */
	void publish (double speed, samplepos_t pos, samplepos_t when);
	/* a reading older than this many samples is not followed */
	std::atomic<samplecnt_t> _timeout { 48000 / 4 };
	boost::shared_ptr<Port> _port;

private:
	SyncSource _type;
	bool _removable;
	mutable std::mutex _name_lock;
	std::string _name;
	uint32_t _request_mask = TR_StartStop | TR_Locate;
	std::atomic<bool> _collect { true };
	std::atomic<bool> _sclock_synced { false };
	std::atomic<bool> _locked { false };
	std::atomic<samplecnt_t> _delta { 0 };
	/* the reading, guarded by a sequence count (odd while written) */
	std::atomic<uint32_t> _seq { 0 };
	std::atomic<double> _speed { 0.0 };
	std::atomic<samplepos_t> _pos { 0 };
	std::atomic<samplepos_t> _when { 0 };
	std::atomic<bool> _have { false };
};

class TimecodeTransportMaster : public TransportMaster
{
public:
	bool fr2997 () const { return _fr2997.load (); }
	void set_fr2997 (bool);
	Timecode::TimecodeFormat apparent_timecode_format () const { return _format.load (); }
	std::string position_string () const override;

protected:
	TimecodeTransportMaster (SyncSource t, std::string const& name, bool removable)
		: TransportMaster (t, name, removable)
	{
	}
	/* samples per frame of the format's rate */
	double frame_rate () const;
	std::atomic<Timecode::TimecodeFormat> _format { Timecode::timecode_25 };

private:
	std::atomic<bool> _fr2997 { false };
};

/* the engine's own transport: nothing to read */
class Engine_TransportMaster : public TransportMaster
{
public:
	Engine_TransportMaster (std::string const& name)
		: TransportMaster (Engine, name, false)
	{
	}
};

class MTC_TransportMaster : public TimecodeTransportMaster
{
public:
	MTC_TransportMaster (std::string const& name, bool removable);
	void pre_process (pframes_t, samplepos_t, samplecnt_t) override;

	/* process thread: one message at a time */
	void parse (uint8_t const* data, size_t size, samplepos_t when, samplecnt_t sample_rate);

private:
	uint8_t _pieces[8] = {};
	int _next_piece = 0;
	bool _complete = false;
	samplepos_t _piece0_when = -1;
	samplepos_t _qf_position = 0;
	double _speed = 0.0;
};

class LTC_TransportMaster : public TimecodeTransportMaster
{
public:
	LTC_TransportMaster (std::string const& name, bool removable);
	~LTC_TransportMaster () override;
	void pre_process (pframes_t, samplepos_t, samplecnt_t) override;

	/* process thread: samples of the input at cycle_start */
	void decode (float const* samples, pframes_t n, samplepos_t cycle_start, samplecnt_t sample_rate);

private:
	LTCDecoder* _decoder = nullptr;
	samplecnt_t _decoder_rate = 0;
	samplepos_t _last_end = -1;
	samplepos_t _last_position = 0;
	uint32_t _max_frame = 0;
};

class MIDIClock_TransportMaster : public TransportMaster
{
public:
	MIDIClock_TransportMaster (std::string const& name, bool removable);
	void pre_process (pframes_t, samplepos_t, samplecnt_t) override;
	void parse (uint8_t const* data, size_t size, samplepos_t when, samplecnt_t sample_rate);

	/* the tempo the clock ticks at, in beats (quarters) per minute */
	double bpm () const { return _bpm.load (); }
	/* the session's tempo: the clock at this tempo is speed 1 */
	void set_session_bpm (double b) { _session_bpm.store (b > 0.0 ? b : 120.0); }

private:
	std::atomic<double> _bpm { 0.0 };
	std::atomic<double> _session_bpm { 120.0 };
	bool _running = false;
	int64_t _clocks = 0;
	samplepos_t _last_tick = -1;
};

/* One MIDI input of a master: the events of a cycle (process thread). */
void read_midi_input (Port&, pframes_t, void (*fn) (void*, uint8_t const*, size_t, pframes_t), void* arg);

class TransportMasterManager
{
public:
	typedef std::vector<boost::shared_ptr<TransportMaster>> Masters;

	static TransportMasterManager& instance ();

	/* GUI thread */
	Masters masters () const { return *_masters.reader (); }
	boost::shared_ptr<TransportMaster> current () const;
	boost::shared_ptr<TransportMaster> master_by_name (std::string const&) const;
	/* 0 when added; a taken or empty name or an unknown kind is refused */
	int add (SyncSource, std::string const& name, bool removable = true);
	/* 0 when removed; the engine's master and fixed ones stay */
	int remove (std::string const& name);
	/* 0 when made current (a master of the list) */
	int set_current (boost::shared_ptr<TransportMaster>);
	/* back to the engine's master alone */
	void reset ();

	/* Process thread: every master reads its input; then the current one
	 * is there to follow until rt_done(). */
	void pre_process (pframes_t, samplecnt_t sample_rate);
	TransportMaster* rt_current () const { return _rt_current.load (); }
	void rt_done () const { _masters.rt_leave (); }
	/* the manager's count of processed samples, the time of readings */
	samplepos_t sample_time () const { return _clock.load (); }

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* any thread */
	Kiln::Signal1<void, boost::shared_ptr<TransportMaster>> Added;
	Kiln::Signal1<void, boost::shared_ptr<TransportMaster>> Removed;
	Kiln::Signal2<void, boost::shared_ptr<TransportMaster>, boost::shared_ptr<TransportMaster>> CurrentChanged;

private:
	TransportMasterManager ();
	static void announce_sync_source ();
	mutable SerializedRCUManager<Masters> _masters;
	mutable std::mutex _lock;
	boost::shared_ptr<TransportMaster> _current;
	std::atomic<TransportMaster*> _rt_current { nullptr };
	std::atomic<samplepos_t> _clock { 0 };
};

} // namespace SORREL
