/* AudioFileSource: one channel of audio in a file, read and written with
 * libsndfile: a file of the session's audio folder (one channel each), or
 * a file used where it lies, whose channels are each a source of their
 * own reading the same file. Nothing is held in memory:
 * mono 32-bit float WAV files are mapped, and a render reads the
 * mapping; the butler (and any other file) reads the file itself through
 * a handle kept open (at most a few hundred are open at a time), so
 * playback memory does not grow with what was played. A file that is
 * deleted while the session uses it plays silence from then on, told
 * once as an error. The engine's process thread reads only while
 * freewheeling, never in real time (it gets silence and an underrun).
 *
 * Opening, writing and state run in non-audio threads (allocate, do file
 * I/O, throw Kiln::failed_constructor-derived AudioFileSource::Failed with
 * a message naming the file); read() is thread safe. */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <sndfile.h>

#include "sorrel/sndfile_file.h"
#include "sorrel/source.h"

namespace Kiln {
class AtomicFile;
}

namespace SORREL {

class SessionContext;

/* What a sound file is, as its header tells. */
struct SoundFileInfo {
	float samplerate = 0;
	uint16_t channels = 0;
	/* samples at the file's rate; -1 when the header cannot tell */
	int64_t length = 0;
	std::string format_name;
	/* the broadcast time reference, in samples at the file's rate; 0
	 * for files without one */
	int64_t timestamp = 0;
};

class AudioFileSource : public AudioSource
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

	/* Opens channel `channel` (from 0) of an existing file (path
	 * absolute, or relative to the session's audio folder); a channel the
	 * file does not have fails. */
	AudioFileSource (SessionContext& s, std::string const& path, uint16_t channel = 0);
	/* Restores from state; the file must exist (the session asks about
	 * missing ones before, see Session::MissingFile). */
	AudioFileSource (SessionContext& s, XMLNode const& node);
	~AudioFileSource () override;

	/* Writes samples as a new mono file in the session's audio folder
	 * (temporary name, then rename) in the session's sample format, and
	 * opens it. The name is made unique in that folder. */
	static boost::shared_ptr<AudioFileSource> create (SessionContext& s, std::string const& name,
							  Sample const* data, samplecnt_t cnt);

	/* Such a file written block by block, so that no more than a block
	 * is held however long it gets: finish renames it into place and
	 * opens it; a writer that goes unfinished (a cancel, a failure)
	 * takes its file with it. Throws Failed naming the file. */
	class Writer
	{
	public:
		Writer (SessionContext& s, std::string const& name);
		~Writer ();
		Writer (Writer const&) = delete;
		Writer& operator= (Writer const&) = delete;

		void write (Sample const* data, samplecnt_t cnt);
		/* the file's creation date in its header, in local time */
		void stamp (time_t when);
		boost::shared_ptr<AudioFileSource> finish ();
		/* where finish puts the file */
		std::string const& path () const { return _path; }

	private:
		SessionContext& _session;
		std::string _path;
		std::unique_ptr<Kiln::AtomicFile> _file;
		/* what libsndfile writes the file through, on _file's descriptor */
		std::unique_ptr<SndfileFile> _io;
		SNDFILE* _sf = nullptr;
	};

	std::string const& path () const { return _path; }
	/* After the file was copied or moved (the mapping stays; the file is
	 * opened again by that name). */
	void set_path (std::string const& p);
	samplecnt_t length () const override { return _length.load (std::memory_order_acquire); }
	/* The file changed in place or grew (a take on a tape track went
	 * over it): its length and samples are taken again. Reads may go on
	 * meanwhile (the mapping they hold stays until the source goes).
	 * Non-audio thread; throws Failed when the file no longer reads. */
	void reload ();
	float sample_rate () const { return _file_rate; }
	/* channels of the file, and which of them the source is */
	int file_channels () const { return _file_channels; }
	uint16_t channel () const { return _channel; }

	/* Opens a file for reading with libsndfile, refusing anything but a
	 * regular file (a FIFO or a device would block or never end); null
	 * with the reason in why. */
	static SNDFILE* open_for_reading (std::string const& path, SF_INFO& info, std::string& why);
	/* fills info from the file's header; false with the reason in
	 * error when it cannot be read as a sound file */
	static bool get_soundfile_info (std::string const& path, SoundFileInfo& info, std::string& error);
	/* While one lives in a thread (a session loading its sources), what
	 * each file's header told is kept there for as long as the file stays
	 * the same, so that the checks of a file and the sources of its
	 * channels read and parse its header once. */
	struct HeadersKept {
		HeadersKept ();
		~HeadersKept ();
		HeadersKept (HeadersKept const&) = delete;
		HeadersKept& operator= (HeadersKept const&) = delete;
	};

	samplecnt_t read (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	Sample max_amplitude () const override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;
	/* The channel a source's state names (0 when it names none). */
	static uint16_t channel_from_state (XMLNode const&);
	/* How a file's path is written in the session file. */
	static std::string state_file_name (SessionContext const&, std::string const& path);

	/* the file was deleted while it was open: it plays silence */
	bool gone () const { return _gone.load (std::memory_order_acquire); }

protected:
	std::string peak_input_path () const override;
	uint16_t peak_channel () const override { return _channel; }
	void* open_for_peaks () const override;
	samplecnt_t read_for_peaks (void* handle, Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	void close_for_peaks (void* handle) const override;

private:
	friend class OpenFiles;
	void load ();
	/* what the file's header says; throws Failed when it cannot be read */
	SF_INFO header () const;
	/* maps a float mono WAV's first frames samples (the newest mapping) */
	void map_samples (SF_INFO const&, samplecnt_t frames);
	/* the file through the open handle; _file_lock held */
	void read_file (Sample* dst, samplepos_t start, samplecnt_t cnt) const;
	/* the decoded file through the open handle in blocks; _file_lock held */
	samplecnt_t read_blocks (Sample* dst, samplepos_t start, samplecnt_t cnt) const;
	/* a render's read of a mapped mono file, from the block the file is
	 * read into ahead of it; false when another thread holds the file */
	bool read_ahead (Sample* dst, samplepos_t start, samplecnt_t cnt) const;
	bool open_handle () const;
	void close_handle () const;

	std::string _path;
	float _file_rate = 0.f;
	int _file_channels = 1;
	uint16_t _channel = 0;
	std::atomic<samplecnt_t> _length { 0 };
	/* the file mapped, and its float samples in the mapping: the newest
	 * one is read (published before the length that it covers), older
	 * ones stay mapped for reads still in them */
	struct Mapping {
		void* base;
		size_t size;
		char const* samples; // this channel's first sample
		samplecnt_t frames;
		int stride; // samples from one frame to the next
	};
	std::atomic<Mapping const*> _mapped { nullptr };
	std::vector<std::unique_ptr<Mapping>> _mappings;
	/* byte offset of the samples for pread (a mapped file), else -1 */
	int64_t _data_offset = -1;

	mutable std::mutex _file_lock;
	mutable int _fd = -1;
	mutable SNDFILE* _sf = nullptr;
	mutable std::vector<Sample> _frames; // a multichannel file's frames
	/* the last block read (or read ahead), this channel's samples from
	 * _block_start */
	mutable std::vector<Sample> _block;
	mutable samplepos_t _block_start = 0;
	mutable samplecnt_t _block_len = 0;
	mutable samplepos_t _sf_pos = -1;  // where the handle reads next
	mutable samplepos_t _read_end = 0; // where the last read ended
	mutable std::atomic<bool> _gone { false };
};

} // namespace SORREL
