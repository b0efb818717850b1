/* AudioFileSource: one channel of audio in a file of the session's audio
 * folder, read and written with libsndfile. Mono 32-bit float WAV files
 * are mapped and read from the mapping until the samples are wanted in
 * memory (load_into_memory(), when the transport is asked to roll), so a
 * render does not first copy every file; other files are read into
 * memory when opened. The engine's process thread reads the mapping only
 * while freewheeling, never in real time.
 *
 * Opening, writing and state run in non-audio threads (allocate, do file
 * I/O, throw Kiln::failed_constructor-derived AudioFileSource::Failed with
 * a message naming the file); read() is audio-thread safe. */
#pragma once

#include <atomic>
#include <stdexcept>
#include <vector>

#include <sndfile.h>

#include "sorrel/source.h"

namespace SORREL {

class AudioFileSource : public AudioSource
{
public:
	class Failed : public std::runtime_error {
	public:
		explicit Failed (std::string const& what) : std::runtime_error (what) {}
	};

	/* Opens an existing mono file (path absolute, or relative to the
	 * session's audio folder). */
	AudioFileSource (Session& s, std::string const& path);
	/* Restores from state; the file must exist (the session asks about
	 * missing ones before, see Session::MissingFile). */
	AudioFileSource (Session& s, XMLNode const& node);
	~AudioFileSource () override;

	/* Writes samples as a new mono file in the session's audio folder
	 * (temporary name, then rename) in the session's sample format, and
	 * opens it. The name is made unique in that folder. */
	static boost::shared_ptr<AudioFileSource> create (Session& s, std::string const& name,
	                                                  Sample const* data, samplecnt_t cnt);

	std::string const& path () const { return _path; }
	/* After the file was copied or moved (the samples stay in memory or mapped). */
	void set_path (std::string const& p) { _path = p; }
	samplecnt_t length () const override { return _length; }
	float sample_rate () const { return _file_rate; }
	/* channels of the file; the source is its first */
	int file_channels () const { return _file_channels; }

	/* Opens a file for reading with libsndfile, refusing anything but a
	 * regular file (a FIFO or a device would block or never end); null
	 * with the reason in why. */
	static SNDFILE* open_for_reading (std::string const& path, SF_INFO& info, std::string& why);

	samplecnt_t read (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	Sample max_amplitude () const override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;
	/* How a file's path is written in the session file. */
	static std::string state_file_name (Session const&, std::string const& path);

	/* Non-audio thread: reads the samples into memory if they are not
	 * there yet, so real-time playback can use them. */
	void load_into_memory ();
	bool in_memory () const { return _in_memory.load (std::memory_order_acquire); }
	/* The same for every file source of the session, and for those it
	 * opens later (not from the process thread, where it does nothing). */
	static void load_all_into_memory (Session&);

private:
	void load ();
	void read_all (std::vector<Sample>&) const;
	samplecnt_t read_file (Sample* dst, samplepos_t start, samplecnt_t cnt) const;

	std::string _path;
	float _file_rate = 0.f;
	int         _file_channels = 1;
	samplecnt_t _length = 0;
	/* the file mapped, and its float samples in the mapping */
	void* _map = nullptr;
	size_t _map_size = 0;
	Sample const* _mapped = nullptr;
	std::vector<Sample> _data;
	std::atomic<bool> _in_memory { false };
};

} // namespace SORREL
