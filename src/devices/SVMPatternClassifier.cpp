/*
 * Trains a libsvm model on the stored examples and classifies feature vectors by libsvm's voting,
 * in buffers sized at training time. train lays the examples out as node lists that the model's
 * support vectors go on pointing into, so a Model holds both together. classify fills the reused
 * query list and hands it to predict; both write to members, so two threads must not classify with
 * one object at once. createUntrainedCopy and swapModelWith let a copy be trained and its model
 * exchanged for the current one.
 */
#include "devices/SVMPatternClassifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
// libsvm reports its progress on the standard output for every training.
// Only a run stopped at its iteration limit is worth a line, on the standard
// error; examples of a single posture are normal while a set is being built.
void printLibsvmWarnings (const char* text)
{
    if (std::strstr (text, "max number of iterations") != nullptr)
        std::cerr << "Korvel: posture training: " << text << std::flush;
}

void installLibsvmPrinter()
{
    static const bool installed = []
    {
        svm_set_print_string_function (printLibsvmWarnings);
        return true;
    }();
    juce::ignoreUnused (installed);
}
} // namespace

// This body runs before the members are destroyed, so the nodes still exist while libsvm frees the
// model; it frees its own tables, not the nodes.
SVMPatternClassifier::Model::~Model()
{
    if (model != nullptr)
        svm_free_and_destroy_model (&model);
}

namespace
{
/** The radial-basis kernel of two index-ordered node lists ending at index -1. */
double radialBasisKernel (const svm_node* x, const svm_node* y, double gamma)
{
    double sum = 0.0;

    while (x->index != -1 && y->index != -1)
    {
        // An index missing from one list counts as 0 there: x with the values 1 and 2 against y
        // with only 1 gives 0 + 4 = 4.
        if (x->index == y->index)
        {
            const auto d = x->value - y->value;
            sum += d * d;
            ++x;
            ++y;
        }
        else if (x->index > y->index)
        {
            sum += y->value * y->value;
            ++y;
        }
        else
        {
            sum += x->value * x->value;
            ++x;
        }
    }

    for (; x->index != -1; ++x)
        sum += x->value * x->value;

    for (; y->index != -1; ++y)
        sum += y->value * y->value;

    return std::exp (-gamma * sum);
}
} // namespace

int SVMPatternClassifier::Model::predict (const svm_node* x, double gamma)
{
    const auto numClasses = model->nr_class;
    const auto numVectors = model->l;

    for (int i = 0; i < numVectors; ++i)
        kernelValues[(size_t) i] = radialBasisKernel (x, model->SV[i], gamma);

    // Support vectors are stored class after class: with 3, 2 and 4 of them, the classes start at
    // 0, 3 and 5.
    firstOfClass[0] = 0;

    for (int i = 1; i < numClasses; ++i)
        firstOfClass[(size_t) i] = firstOfClass[(size_t) i - 1] + model->nSV[i - 1];

    std::fill (votes.begin(), votes.end(), 0);
    int pair = 0;

    // One decision for each pair of classes; the coefficients of class i's
    // vectors against class j are in row j - 1, those of j's against i in row i.
    for (int i = 0; i < numClasses; ++i)
    {
        for (int j = i + 1; j < numClasses; ++j)
        {
            double sum = 0.0;
            const auto si = firstOfClass[(size_t) i], sj = firstOfClass[(size_t) j];

            // For the pair (0, 2), class 0's vectors use row 1 and class 2's use row 0.
            for (int k = 0; k < model->nSV[i]; ++k)
                sum += model->sv_coef[j - 1][si + k] * kernelValues[(size_t) (si + k)];

            for (int k = 0; k < model->nSV[j]; ++k)
                sum += model->sv_coef[i][sj + k] * kernelValues[(size_t) (sj + k)];

            // rho holds one threshold for each pair in the order of these loops, (0, 1), (0, 2),
            // (1, 2) for three classes, so pair must advance every time. A result of exactly 0
            // votes for j.
            sum -= model->rho[pair++];
            ++votes[(size_t) (sum > 0 ? i : j)];
        }
    }

    // The first class with the most votes.
    int winner = 0;

    for (int i = 1; i < numClasses; ++i)
        if (votes[(size_t) i] > votes[(size_t) winner])
            winner = i;

    // The winner is libsvm's own class number; label turns it back into the trained posture. With
    // a single class there are no pairs, and class 0 wins without a vote.
    return model->label[winner];
}

SVMPatternClassifier::SVMPatternClassifier (int numInputsToUse, int numClassesToUse)
    : PatternClassifier (numInputsToUse, numClassesToUse)
{
    installLibsvmPrinter();

    parameters.svm_type = C_SVC;
    parameters.kernel_type = RBF;
    parameters.degree = 3;
    parameters.gamma = 7.0;
    parameters.coef0 = 0.0;
    parameters.cache_size = 100.0;
    parameters.eps = 0.001;
    parameters.C = 100.0;
    parameters.nr_weight = 0;
    parameters.weight_label = nullptr;
    parameters.weight = nullptr;
    parameters.nu = 0.5;
    parameters.p = 0.1;
    parameters.shrinking = 1;
    parameters.probability = 0;

    query.resize ((size_t) numInputs + 1);
}

SVMPatternClassifier::~SVMPatternClassifier()
{
    trainedModel.reset();
    svm_destroy_param (&parameters);
}

void SVMPatternClassifier::reset()
{
    // Only the settings return to their defaults; the examples and the trained model stay.
    parameters.kernel_type = RBF;
    parameters.C = 100.0;
    parameters.gamma = 7.0;
}

void SVMPatternClassifier::train()
{
    if (examples.isEmpty())
    {
        clearModel();
        return;
    }

    // Every vector gets the first example's length; shorter ones are padded with 0.
    const auto numFeatures = (size_t) examples.getFirst()->features.size();
    const auto numExamples = (size_t) examples.size();

    auto fresh = std::make_unique<Model>();
    // Sized once, before any row pointer is taken, because growing it later would move the nodes.
    // 3 examples of 2 features need 9 nodes, with rows at 0, 3 and 6.
    fresh->nodes.resize (numExamples * (numFeatures + 1));
    std::vector<double> labels (numExamples);
    std::vector<svm_node*> rows (numExamples);

    for (size_t j = 0; j < numExamples; ++j)
    {
        const auto& example = *examples.getUnchecked ((int) j);
        auto* row = fresh->nodes.data() + j * (numFeatures + 1);

        for (size_t i = 0; i < numFeatures; ++i)
            row[i] = { (int) i, (double) example.features[(int) i] };

        row[numFeatures] = { -1, 0.0 };
        rows[j] = row;
        labels[j] = (double) example.label;
    }

    svm_problem problem {};
    problem.l = (int) numExamples;
    problem.y = labels.data();
    problem.x = rows.data();

    trainedModel.reset();
    // The model keeps pointers into the nodes of fresh, while labels and rows are needed only
    // during this call.
    fresh->model = svm_train (&problem, &parameters);
    fresh->kernelValues.resize ((size_t) fresh->model->l);
    fresh->firstOfClass.resize ((size_t) fresh->model->nr_class);
    fresh->votes.resize ((size_t) fresh->model->nr_class);
    trainedModel = std::move (fresh);
}

void SVMPatternClassifier::clearModel() { trainedModel.reset(); }

int SVMPatternClassifier::classify (const juce::Array<float>& features)
{
    if (trainedModel == nullptr)
        return -1;

    const auto n = (size_t) features.size();

    if (query.size() < n + 1)
        query.resize (n + 1);

    for (size_t i = 0; i < n; ++i)
        query[i] = { (int) i, (double) features.getUnchecked ((int) i) };

    query[n] = { -1, 0.0 };

    if (trainedModel->model->param.svm_type != C_SVC || trainedModel->model->param.kernel_type != RBF)
        return (int) svm_predict (trainedModel->model, query.data());

    // gamma comes from the model, not from parameters, which reset may have changed since the
    // training.
    return trainedModel->predict (query.data(), trainedModel->model->param.gamma);
}

std::unique_ptr<PatternClassifier> SVMPatternClassifier::createUntrainedCopy() const
{
    auto copy = std::make_unique<SVMPatternClassifier> (numInputs, numClasses);
    copy->parameters.kernel_type = parameters.kernel_type;
    copy->parameters.gamma = parameters.gamma;
    copy->parameters.C = parameters.C;
    copyExamplesInto (*copy);
    return copy;
}

// Only the model pointers change hands; the examples stay where they are. A classifier of another
// type is a caller's error and leaves both sides as they were.
void SVMPatternClassifier::swapModelWith (PatternClassifier& other)
{
    if (auto* svm = dynamic_cast<SVMPatternClassifier*> (&other))
        std::swap (trainedModel, svm->trainedModel);
    else
        jassertfalse;
}
