#!/bin/sh
# A Slurm job array that converts one archive of WPG pictures: each array task converts its share
# of the inputs (--shard INDEX/COUNT) and writes its own report; together the tasks convert every
# input once. Every task must see the same INPUT tree (a shared file system) and writes into the
# same OUTPUT tree. Submit with the settings in the environment:
#
#   INPUT=/archive/clipart OUTPUT=/shared/svg REPORTS=/shared/reports \
#       sbatch --array=0-15 --export=ALL examples/slurm/convert-array.sh
#
# Optional: WPGCONV (the program; default wpgconv on the PATH), FORMAT (svg, png or pdf; default
# svg), TIMEOUT (seconds per file; default 60). Tasks run with --update: a task that is run again
# (a requeue, a resubmitted array) skips what it already converted.
#SBATCH --job-name=wpgconv
#SBATCH --array=0-3
#SBATCH --cpus-per-task=8
#SBATCH --output=wpgconv-%A_%a.log
set -eu
: "${INPUT:?set INPUT to the folder of pictures}"
: "${OUTPUT:?set OUTPUT to the folder of the outputs}"
: "${REPORTS:?set REPORTS to the folder of the reports}"
: "${SLURM_ARRAY_TASK_ID:?run this script as a job array (sbatch --array)}"

# The share of this task: its index in an array 0-(N-1). Another form of array (a list, a step,
# a first index above 0) would leave shares out; it is refused rather than half converted.
count=${SLURM_ARRAY_TASK_COUNT}
index=${SLURM_ARRAY_TASK_ID}
if [ "${SLURM_ARRAY_TASK_MIN}" != 0 ] || [ "${SLURM_ARRAY_TASK_MAX}" != $((count - 1)) ]; then
    echo "convert-array.sh: submit the array as --array=0-$((count - 1)) (one task per share)" >&2
    exit 2
fi

mkdir -p "$REPORTS"
# As many workers as the task was given processors; wpgconv's own default (the processors it may
# run on) gives the same where Slurm binds tasks to their processors.
exec "${WPGCONV:-wpgconv}" convert -o "$OUTPUT" -r --update --quiet \
    --format "${FORMAT:-svg}" --timeout "${TIMEOUT:-60}" \
    -j "${SLURM_CPUS_PER_TASK:-$(nproc)}" \
    --shard "$index/$count" --report "$REPORTS/shard-$index-of-$count.jsonl" \
    "$INPUT"
