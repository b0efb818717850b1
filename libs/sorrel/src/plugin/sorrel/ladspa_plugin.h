/* LadspaPlugin: the engine's LADSPA host. Finds a library on LADSPA_PATH,
 * loads it with dlopen, looks a plug-in up by label, instantiates it at the
 * session rate and runs it.
 *
 * Loading and construction (non-audio thread) may allocate and do file
 * I/O and throw LadspaPlugin::Failed with a message a user can act on;
 * connect_audio() and run() are audio-thread safe.
 *
 * An audio input whose name starts with "#" is a side-chain input: LADSPA
 * has no flag for it, and the channel-strip library names its key so. */
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sorrel/plugin.h"

struct _LADSPA_Descriptor;

namespace SORREL {

class LadspaModule;

class LadspaPlugin : public Plugin
{
public:
	class Failed : public std::runtime_error
	{
	public:
		explicit Failed (std::string const& what)
			: std::runtime_error (what)
		{
		}
	};

	/* Instantiates the plug-in `label` of the library file `library`
	 * (a bare file name is looked up on LADSPA_PATH). */
	/* unique_id, when given: the id the scan recorded for the label; a
	 * library that now says another is refused (Failed) */
	LadspaPlugin (std::string const& library, std::string const& label, double sample_rate,
		      std::string const& unique_id = std::string ());
	~LadspaPlugin () override;

	/* The routes' channel-strip library file, found on LADSPA_PATH. */
	static const char* strip_library ();

	std::string name () const override;
	std::string label () const override;
	std::string maker () const override;
	uint32_t unique_id () const override;
	bool inplace_broken () const override;

	void activate () override;
	void deactivate () override;
	/* a new instance in place of this one, its ports connected as they
	 * were: a plug-in may keep its state across activate */
	void reset () override;
	void connect_audio (uint32_t port, Sample* buf) noexcept override;
	void run (pframes_t nframes) noexcept override;

	double sample_rate () const { return _rate; }
	std::string const& library_path () const;

	/* Full path of `library` on LADSPA_PATH, or empty. */
	static std::string find_library (std::string const& library);
	/* The search path as the engine uses it: LADSPA_PATH, else the run
	 * tree's Plugins folder followed by ~/.ladspa, /usr/local/lib/ladspa
	 * and /usr/lib/ladspa. */
	static std::string search_path ();

private:
	void read_ports ();
	float default_value (uint32_t port) const;
	void connect_ports ();

	std::shared_ptr<LadspaModule> _module;
	const _LADSPA_Descriptor* _descriptor = nullptr;
	void* _handle = nullptr;
	double _rate;
	bool _active = false;
	/* by port, the buffer each audio port was last given */
	std::vector<Sample*> _audio_bufs;
};

} // namespace SORREL
