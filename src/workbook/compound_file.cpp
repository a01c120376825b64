/*
 * Builds an OLE2 compound document in memory with libgsf, holding a single named stream, and
 * returns the container's bytes. GObject references are held in unique_ptrs, so they are released
 * on every return path. Locals are destroyed in reverse, so the stream goes first, then the
 * container, then the memory sink.
 */
#include "workbook/compound_file.h"

#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>

#include <memory>

namespace benchcal::workbook {

namespace {

// Deleter that drops a GObject reference when its unique_ptr goes out of scope.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref>;

}  // namespace

std::optional<std::string> packCompoundFile(const std::string& streamName, const std::string& data,
                                            std::string& error)
{
    GPtr<GsfOutput> memory(gsf_output_memory_new());
    GPtr<GsfOutfile> container(gsf_outfile_msole_new(memory.get()));
    if (!memory || !container) {
        error = "cannot create the compound document";
        return std::nullopt;
    }
    GPtr<GsfOutput> stream(gsf_outfile_new_child(container.get(), streamName.c_str(), FALSE));
    // The closes still run after a failed write, with ok gathering every failure, and the child
    // stream is closed before its container.
    bool ok = stream && gsf_output_write(stream.get(), data.size(), reinterpret_cast<const guint8*>(data.data()));
    ok = stream && gsf_output_close(stream.get()) && ok;
    // Closing the container finishes its structure, and a failure here also fails the result.
    ok = gsf_output_close(GSF_OUTPUT(container.get())) && ok;
    if (!ok) {
        error = "cannot write the compound document";
        return std::nullopt;
    }
    // The bytes are read while memory is still alive, and the returned std::string copies them
    // before the sink is released.
    const auto size = static_cast<std::size_t>(gsf_output_size(memory.get()));
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    // Closing the container closed the memory sink too; its bytes stay
    // until the sink is released.
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace benchcal::workbook
